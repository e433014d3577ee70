/*
 * Checks two canvases: one that writes each drawing call or property write as a line of text, and
 * one that passes each on to two others. Small cases compare with literal text, while the large
 * ones replay the same pseudo-random calls from `drawMany` into several canvases and compare the
 * results. `PrintfCanvas` supplies the reference text, `StringSink` collects or refuses output,
 * and `RecordingCanvas` shows the order of forwarding. Traced text is buffered, so the tests flush
 * the trace or let it go out of scope before they read the complete result.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "platform/TeeCanvas.h"
#include "platform/TraceCanvas.h"

namespace {

// "" when equal, else the first line that differs, which reads better than
// two megabyte-long strings.
std::string firstDifference(const std::string& got, const std::string& want) {
  std::size_t line = 1;
  std::size_t begin = 0;
  // Only the shared length is compared byte by byte; a pure difference in length is reported after
  // the loop. For "a\nb\n" against "a\nc\n" the scan stops at index 2 with `line` 2 and `begin` 2,
  // and reports "b" and "c".
  const std::size_t common = std::min(got.size(), want.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (got[i] != want[i]) {
      const auto lineOf = [begin](const std::string& s) {
        // Without a further newline `find` returns `npos`, and `substr` then cuts the oversized
        // count at the end of the string.
        return s.substr(begin, s.find('\n', begin) - begin);
      };
      return "line " + std::to_string(line) + ": got \"" + lineOf(got) + "\", want \"" +
             lineOf(want) + "\"";
    }
    if (got[i] == '\n') {
      ++line;
      begin = i + 1;
    }
  }
  if (got.size() != want.size()) {
    return "lengths " + std::to_string(got.size()) + " and " + std::to_string(want.size()) +
           " after line " + std::to_string(line);
  }
  return "";
}

// Keeps what it is given; refuses every write from the refuseFrom-th on.
class StringSink final : public TraceSink {
 public:
  // The index counts from zero, so 0 refuses the very first write. The default of -1 refuses none.
  explicit StringSink(int refuseFrom = -1) : refuseFrom_(refuseFrom) {}

  bool write(const char* data, std::size_t size) override {
    // The increment happens inside the first comparison, so the second one sees the count after
    // this call. With `refuseFrom_` 1, the first call compares 0 and then 1 > 1 and passes; the
    // second matches 1 == 1; the third has 3 > 1 and is refused too.
    if (writes_++ == refuseFrom_ || (refuseFrom_ >= 0 && writes_ > refuseFrom_)) {
      return false;
    }
    text.append(data, size);
    return true;
  }

  std::string text;
  // Counts refused attempts as well, which lets a test prove that the sink was not called again.
  [[nodiscard]] int writes() const noexcept { return writes_; }

 private:
  int refuseFrom_;
  int writes_ = 0;
};

TEST(TraceCanvas, WritesOneLinePerAccess) {
  std::string out = "earlier\n";
  {
    // The inner block ends the trace's life before `out` is compared, so buffered lines have
    // arrived. The text already in `out` must survive in front of them.
    TraceCanvas trace(out);
    trace.Brush.setColor(clWhite);
    trace.Brush.setStyle(bsSolid);
    trace.Pen.setColor(clGray);
    // Setting the same colour again must give a second line, as writes are traced rather than
    // changes.
    trace.Pen.setColor(clGray);
    trace.Pen.setStyle(psSolid);
    trace.Pen.setWidth(1);
    trace.Pen.setColor(clRed);
    trace.Brush.setColor(0x0A0B0C);
    // Only the low 24 bits are printed, so 0x7F345678 appears as 0x345678.
    trace.Pen.setColor(static_cast<TColor>(0x7F345678));
    trace.Pen.setWidth(-3);
    trace.Rectangle(0, -5, INT_MAX, INT_MIN);
    trace.Ellipse(-1, -1, 1, 1);
    trace.MoveTo(INT_MIN, 0);
    trace.LineTo(10, -123456789);
  }
  EXPECT_EQ(out,
            "earlier\n"
            "Brush.Color 0xFFFFFF\n"
            "Brush.Style 0\n"
            "Pen.Color 0x808080\n"
            "Pen.Color 0x808080\n"
            "Pen.Style 0\n"
            "Pen.Width 1\n"
            "Pen.Color 0x0000FF\n"
            "Brush.Color 0x0A0B0C\n"
            "Pen.Color 0x345678\n"
            "Pen.Width -3\n"
            "Rectangle 0 -5 2147483647 -2147483648\n"
            "Ellipse -1 -1 1 1\n"
            "MoveTo -2147483648 0\n"
            "LineTo 10 -123456789\n");
}

TEST(TraceCanvas, FlushDeliversWhatIsPending) {
  std::string out;
  TraceCanvas trace(out);
  trace.MoveTo(1, 2);
  trace.flush();
  EXPECT_EQ(out, "MoveTo 1 2\n");
  // The second flush must add just the new line, without repeating the text already delivered.
  trace.LineTo(3, 4);
  trace.flush();
  EXPECT_EQ(out, "MoveTo 1 2\nLineTo 3 4\n");
}

// Many varied calls, enough to fill the buffer several times over.
void drawMany(TCanvas& canvas) {
  // The fixed seed gives each run the same calls. The numbers a distribution yields differ between
  // standard libraries, so the results are compared with another run in the same program, not with
  // stored text.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
  std::uniform_int_distribution<int> small(-1000, 1000);
  // About a quarter of the values span the whole int range and the rest stay within 1000 of zero,
  // which mixes long and short numbers.
  const auto value = [&] { return random() % 4 == 0 ? any(random) : small(random); };
  for (int i = 0; i < 30000; ++i) {
    switch (random() % 9) {
      case 0:
        canvas.Rectangle(value(), value(), value(), value());
        break;
      case 1:
        canvas.Ellipse(value(), value(), value(), value());
        break;
      case 2:
        canvas.MoveTo(value(), value());
        break;
      case 3:
        canvas.LineTo(value(), value());
        break;
      case 4:
        canvas.Brush.setColor(any(random));
        break;
      case 5:
        canvas.Pen.setColor(any(random));
        break;
      case 6:
        canvas.Pen.setWidth(value());
        break;
      case 7:
        canvas.Brush.setStyle(static_cast<TBrushStyle>(value()));
        break;
      default:
        canvas.Pen.setStyle(static_cast<TPenStyle>(value()));
        break;
    }
  }
}

// The same calls, formatted the slow and obvious way.
class PrintfCanvas final : public TCanvas {
 public:
  std::string text;

  void Rectangle(int x1, int y1, int x2, int y2) override { four("Rectangle", x1, y1, x2, y2); }
  void Ellipse(int x1, int y1, int x2, int y2) override { four("Ellipse", x1, y1, x2, y2); }
  void MoveTo(int x, int y) override { line("MoveTo %d %d\n", x, y); }
  void LineTo(int x, int y) override { line("LineTo %d %d\n", x, y); }

 protected:
  void propertyWritten(CanvasProperty property, std::int32_t v) override {
    // Going through unsigned keeps the mask and `%06X` well defined for negative colours: -1 gives
    // FFFFFF.
    const unsigned rgb = static_cast<unsigned>(v) & 0xFFFFFFu;
    switch (property) {
      case CanvasProperty::BrushColor:
        line("Brush.Color 0x%06X\n", rgb);
        break;
      case CanvasProperty::BrushStyle:
        line("Brush.Style %d\n", v);
        break;
      case CanvasProperty::PenColor:
        line("Pen.Color 0x%06X\n", rgb);
        break;
      case CanvasProperty::PenStyle:
        line("Pen.Style %d\n", v);
        break;
      case CanvasProperty::PenWidth:
        line("Pen.Width %d\n", v);
        break;
    }
  }

 private:
  void four(const char* name, int a, int b, int c, int d) {
    // The longest line is "Rectangle" with four times INT_MIN: 9 + 4 * 12 + 1 = 58 characters plus
    // the terminator.
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s %d %d %d %d\n", name, a, b, c, d);
    text += buf;
  }
  // The format is not checked against the arguments here, so each caller must pass types that
  // match its conversions.
  template <typename... Args>
  void line(const char* format, Args... args) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, args...);
    text += buf;
  }
};

TEST(TraceCanvas, StringAndSinkMatchPrintfAcrossBufferRefills) {
  PrintfCanvas expected;
  drawMany(expected);
  // Guards the premise of the test: with 262144 bytes or less, the comparison might not exercise
  // the refills. `ASSERT` stops at once in that case.
  ASSERT_GT(expected.text.size(), std::size_t{4} << 16);

  std::string viaString;
  {
    TraceCanvas trace(viaString);
    drawMany(trace);
  }
  EXPECT_EQ(firstDifference(viaString, expected.text), "");

  StringSink sink;
  {
    TraceCanvas trace(sink);
    drawMany(trace);
    // Flushing first makes `ok()` cover the last pending text too, and it has to be asked while
    // the trace still exists.
    trace.flush();
    EXPECT_TRUE(trace.ok());
  }
  EXPECT_GT(sink.writes(), 1) << "the buffer was refilled";
  EXPECT_EQ(firstDifference(sink.text, expected.text), "");
}

TEST(TraceCanvas, DestructionDeliversToTheSink) {
  StringSink sink;
  {
    TraceCanvas trace(sink);
    trace.Ellipse(1, 2, 3, 4);
    // Still empty, because a single line waits in the buffer until the destructor delivers it.
    EXPECT_EQ(sink.text, "");
  }
  EXPECT_EQ(sink.text, "Ellipse 1 2 3 4\n");
}

TEST(TraceCanvas, OkTurnsFalseWhenTheSinkRefusesTheText) {
  struct Case {
    const char* name;
    int refuseFrom;
    int lines;
  };
  const Case cases[] = {
      {"the first write, one line", 0, 1},
      // More than the buffer: the refusal comes after a drain that went through.
      {"the second write, many lines", 1, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the trace so that it is destroyed after it; the trace's destructor may still
    // need the sink.
    StringSink sink(c.refuseFrom);
    TraceCanvas trace(sink);
    EXPECT_TRUE(trace.ok());
    for (int i = 0; i < c.lines; ++i) {
      trace.Rectangle(i, i, -i, -i);
    }
    trace.flush();
    EXPECT_FALSE(trace.ok());
    // Taken after the failure. As the sink counts refused calls too, an unchanged number later
    // means it was not even tried.
    const int writes = sink.writes();
    trace.MoveTo(0, 0);
    trace.flush();
    EXPECT_FALSE(trace.ok()) << "a failure is not forgotten";
    EXPECT_EQ(sink.writes(), writes) << "nothing is written after a failure";
  }
}

// Logs each access with the name of the canvas that saw it.
class RecordingCanvas final : public TCanvas {
 public:
  // The log is held by reference, so two canvases can share one and their entries show who was
  // called first. It must outlive both.
  RecordingCanvas(std::string name, std::vector<std::string>& log)
      : name_(std::move(name)), log_(log) {}

  void Rectangle(int x1, int y1, int x2, int y2) override { record("Rectangle", {x1, y1, x2, y2}); }
  void Ellipse(int x1, int y1, int x2, int y2) override { record("Ellipse", {x1, y1, x2, y2}); }
  void MoveTo(int x, int y) override { record("MoveTo", {x, y}); }
  void LineTo(int x, int y) override { record("LineTo", {x, y}); }

 protected:
  void propertyWritten(CanvasProperty property, std::int32_t value) override {
    // Indexed by the numeric value of the property, so the order must follow the enumerators of
    // `CanvasProperty`. A property added or moved there needs the same change here.
    static constexpr const char* kNames[] = {"Brush.Color", "Brush.Style", "Pen.Color", "Pen.Style",
                                             "Pen.Width"};
    // Logs the raw number in decimal, so `clBlue` shows up as 16711680, which is 0xFF0000.
    record(kNames[static_cast<int>(property)], {value});
  }

 private:
  void record(const char* what, std::initializer_list<int> values) {
    std::string entry = name_ + " " + what;
    for (const int v : values) {
      entry += " " + std::to_string(v);
    }
    log_.push_back(entry);
  }

  std::string name_;
  std::vector<std::string>& log_;
};

TEST(TeeCanvas, ForwardsEachAccessToFirstThenSecond) {
  std::vector<std::string> log;
  RecordingCanvas first("first", log);
  RecordingCanvas second("second", log);
  // The tee gets both canvases in forwarding order. Ten accesses follow, giving twenty log entries
  // in pairs, with the repeated pen colour logged both times.
  TeeCanvas tee(first, second);
  tee.Pen.setColor(clRed);
  tee.Pen.setColor(clRed);
  tee.Brush.setColor(clBlue);
  tee.Brush.setStyle(bsSolid);
  tee.Pen.setStyle(psSolid);
  tee.Pen.setWidth(3);
  tee.Rectangle(1, 2, 3, 4);
  tee.Ellipse(-1, -2, -3, -4);
  tee.MoveTo(5, 6);
  tee.LineTo(INT_MIN, INT_MAX);
  const std::vector<std::string> want = {"first Pen.Color 255",
                                         "second Pen.Color 255",
                                         "first Pen.Color 255",
                                         "second Pen.Color 255",
                                         "first Brush.Color 16711680",
                                         "second Brush.Color 16711680",
                                         "first Brush.Style 0",
                                         "second Brush.Style 0",
                                         "first Pen.Style 0",
                                         "second Pen.Style 0",
                                         "first Pen.Width 3",
                                         "second Pen.Width 3",
                                         "first Rectangle 1 2 3 4",
                                         "second Rectangle 1 2 3 4",
                                         "first Ellipse -1 -2 -3 -4",
                                         "second Ellipse -1 -2 -3 -4",
                                         "first MoveTo 5 6",
                                         "second MoveTo 5 6",
                                         "first LineTo -2147483648 2147483647",
                                         "second LineTo -2147483648 2147483647"};
  EXPECT_EQ(log, want);
  // The values land in the canvases' own pen and brush, which they draw with.
  for (const TCanvas* canvas : std::initializer_list<const TCanvas*>{&first, &second}) {
    // The log proves only that the notification arrived; these reads check that the stored
    // properties changed as well.
    EXPECT_EQ(canvas->Pen.color(), clRed);
    EXPECT_EQ(canvas->Pen.width(), 3);
    EXPECT_EQ(canvas->Brush.color(), clBlue);
  }
}

TEST(TeeCanvas, TwoTracesThroughATeeEqualADirectTrace) {
  std::string direct;
  {
    TraceCanvas trace(direct);
    drawMany(trace);
  }
  std::string a;
  std::string b;
  {
    TraceCanvas first(a);
    TraceCanvas second(b);
    // Declared last, so the tee goes away before the traces it forwards to. Their destructors then
    // deliver the remaining text into `a` and `b`, which live outside the block.
    TeeCanvas tee(first, second);
    drawMany(tee);
  }
  EXPECT_EQ(firstDifference(a, direct), "");
  EXPECT_EQ(firstDifference(b, direct), "");
}

}  // namespace
