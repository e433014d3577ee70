// The renderer's command line: any argument vector ends with status 0, 1,
// 2 or (with --certify) 3, writes nothing but the files it names, and leaves no temporary behind.
// Every file name the parser would take is forced into a scratch folder of
// this process, and the picture work is kept small so that a run is quick.
// The problem files it reads are the examples, by their path in the source
// tree, or names in the scratch folder that hold nothing readable.
// A completed --animate run leaves a GIF with the frames it was asked for.
// Figures in every format, at the smallest sizes and for priors far from 0
// or narrower than a float scale, run under the sanitizers too.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <QImage>
#include <QImageReader>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "animation/Animate.h"
#include "figure/Picture.h"
#include "platform/StrToInt.h"
#include "render/Render.h"

namespace fs = std::filesystem;

namespace {

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  [[nodiscard]] bool done() const { return pos_ >= size_; }
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Known options, near misses and the forms the parser treats specially.
constexpr std::string_view kOptions[] = {"--view",       "--outliers",
                                         "--size",       "--output",
                                         "--trace",      "--help",
                                         "--help-all",   "--version",
                                         "-h",           "-?",
                                         "-v",           "-hv",
                                         "--",           "-",
                                         "--bogus",      "-x",
                                         "--Output",     "--out",
                                         "---view",      "--view=",
                                         "--size=",      "-view",
                                         "--=x",         "--help=1",
                                         "--trace-",     "--output",
                                         "--trace",      "--summary",
                                         "--boxes",      "--certify",
                                         "--threads",    "--resolution",
                                         "--prior",      "--rule",
                                         "--certify=1",  "--boxes=",
                                         "--rounding",   "--rounding=",
                                         "--figure",     "--figure=1",
                                         "--prior=",     "--stop-after",
                                         "--animate",    "--frames",
                                         "--problem",    "--model",
                                         "--data",       "--stop-after=",
                                         "--animate=",   "--frames=",
                                         "--frame",      "--stop",
                                         "--Animate",    "--problems",
                                         "--model=",     "--data=",
                                         "--stop_after", "--animate-",
                                         "--figure",     "--animate"};

// A prior whose verdict rounding to nearest gets wrong: --certify ends
// with status 3. A few boxes at any resolution, so never coarsened.
constexpr std::string_view kUnconfirmedPrior = "3.9999:4.0001,3.978990927900684:3.979090927900684";

// Values for every option, good and bad; "@missing" becomes a file in a
// folder that does not exist, "sub" names a folder.
constexpr std::string_view kValues[] = {
    "parameters",
    "data",
    "Parameters",
    "DATA",
    "param",
    "",
    "-",
    "0",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "-1",
    "+2",
    " 3 ",
    "2147483647",
    "-2147483648",
    "2147483648",
    "99999999999999999999",
    "\xd9\xa3",      // Arabic-Indic three
    "\xef\xbc\x93",  // full-width three
    "1.5",
    "0x10",
    "1x1",
    "64x64",
    "65x1",
    "8192x1",
    "8193x1",
    "0x5",
    "5x0",
    "x5",
    "5x",
    "680x441",
    "00064x064",
    "4x4x4",
    " 4x4",
    "+4x4",
    "4X4",
    "99999999999x1",
    "pic.png",
    "pic.svg",
    "pic.pdf",
    "pic.jpg",
    "trace.txt",
    "boxes.csv",
    "boxes.json",
    "summary.json",
    "exactly",
    "at-most",
    "nearest",
    "outward",
    "Outward",
    "0.1",
    "0.005",
    "1e-4",
    "10.5",
    "nan",
    "-2:8,0.01:3",
    "0:1,0:1",
    "1:0,0.5:1",
    "0:1,0.5:1",
    "256",
    "257",
    "a",
    ".",
    "..",
    "sub",
    "@missing",
    "../escape",
    "/tmp/absolute",
    kUnconfirmedPrior,
    "99.9999:100,1:1.0001",  // far from 0
    "999999.9999999:1000000,1:2",
    "999999.9999999999:1000000,1:2",
    "-2:8,999999.9999:1000000",
    "-2:8,1e-300:1.0000000000000002e-300",  // tiny width
    "5e-324:1e-323,1:2",
    "-1000000:-999999,1e-300:1e-299",
    "2x2",
    "160x100",
    "1x64",
    "64x1",
    "fig.svg",
    "fig.pdf",
    "fig.png",
    // frame counts, at and beyond 1 to 1000
    "1000",
    "1001",
    "999",
    "60",
    "01",
    // test counts for --stop-after
    "100",
    "1000000",
    "18446744073709551615",
    "18446744073709551616",
    "1e3",
    "anim.gif",
    "anim.GIF",
    "anim",
    "gif",
    // "@NAME" is the example of that name in the source tree when read, a
    // scratch file when written
    "@document.json",
    "@exponential.json",
    "@line.json",
    "@exponential.csv",
    "bad.csv",
    "problem.json",
    "p1 + p2*t",
    "20*exp(-p1*t) - 8*exp(-p2*t)",
    "(1/sqrt(6.283*p2)) * exp((-0.5*sqr(t-p1))/p2)",
    "1/p2",
    "log(p1) + sqrt(p2)*t^2",
    "p1^-2",
    "exp(exp(exp(p1*t)))",
    "20*exp(-p1*t",
    "p3",
    "t",
    "-1:3,0:1",
    "-1:1,-1:1",
};

constexpr std::string_view kValueOptions[] = {
    "view",   "outliers", "size",    "output", "trace", "prior",     "resolution",
    "frames", "animate",  "problem", "data",   "model", "stop-after"};

constexpr int kMaxTokens = 16;
constexpr long long kMaxSide = 64;
// More frames than this only at a small --size.
constexpr int kMaxFramesAtAnySize = 12;

// What every run of the process shares: libFuzzer hands its entry points
// no context, so they reach it through harness().
struct Harness {
  fs::path root;              // holds only out and the sink
  fs::path out;               // every file name is forced in here
  fs::path subdir;            // a folder where a file is named
  std::FILE* sink = nullptr;  // standard output and error, emptied before each run
  bool show = false;          // FUZZ_RENDER_ARGS_SHOW=1 prints each vector and its status
};

Harness& harness() {
  static Harness h;
  return h;
}

QString fromBytes(std::string text) {
  // An argument can hold no NUL.
  std::replace(text.begin(), text.end(), '\0', '_');
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString fromView(std::string_view text) {
  return fromBytes(std::string(text));
}

QStringList decode(Bytes& in) {
  QStringList args{QStringLiteral("sivia-render")};
  while (!in.done() && args.size() <= kMaxTokens) {
    const std::uint8_t head = in.byte();
    switch (head & 3) {
      case 0:
        args.append(fromView(kOptions[in.byte() % std::size(kOptions)]));
        break;
      case 1:
        args.append(fromView(kValues[in.byte() % std::size(kValues)]));
        break;
      case 2: {
        std::string raw;
        for (int n = in.byte() % 32; n > 0 && !in.done(); --n) {
          raw.push_back(static_cast<char>(in.byte()));
        }
        args.append(fromBytes(std::move(raw)));
        break;
      }
      default:
        args.append(QStringLiteral("--") +
                    fromView(kValueOptions[(head >> 2) % std::size(kValueOptions)]) + u'=' +
                    fromView(kValues[in.byte() % std::size(kValues)]));
        break;
    }
  }
  return args;
}

// Where the parser finds an option's value: a whole argument, or the part
// after "--name=".
struct ValueAt {
  qsizetype arg;
  qsizetype offset;  // 0, or past the '='
};

QString valueOf(const QStringList& args, ValueAt at) {
  return args[at.arg].mid(at.offset);
}

void setValue(QStringList& args, ValueAt at, const QString& value) {
  args[at.arg] = args[at.arg].left(at.offset) + value;
}

struct Scan {
  // files are written, inputs read; animations are among the files too.
  std::vector<ValueAt> views, outliers, sizes, files, inputs, animations, frames, resolutions,
      models, others;
  bool asksHelpOrVersion = false;
};

// Reads the arguments as the parser does: "--name value", "--name=value",
// compacted short options, and "--" ending the options.
Scan scan(const QStringList& args) {
  Scan found;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (arg == QLatin1StringView("--")) {
      break;
    }
    if (!arg.startsWith(QLatin1StringView("--"))) {
      if (arg.size() > 1 && arg[0] == u'-' &&
          (arg.contains(u'h') || arg.contains(u'?') || arg.contains(u'v'))) {
        found.asksHelpOrVersion = true;
      }
      continue;
    }
    const qsizetype equals = arg.indexOf(u'=');
    const QString name = arg.mid(2, equals < 0 ? -1 : equals - 2);
    // The parser also takes a short name after two dashes: "--v".
    if (name == QLatin1StringView("help") || name == QLatin1StringView("help-all") ||
        name == QLatin1StringView("version") || name == QLatin1StringView("h") ||
        name == QLatin1StringView("?") || name == QLatin1StringView("v")) {
      found.asksHelpOrVersion = true;
      continue;
    }
    std::vector<ValueAt>* list = nullptr;
    if (name == QLatin1StringView("view")) {
      list = &found.views;
    } else if (name == QLatin1StringView("outliers")) {
      list = &found.outliers;
    } else if (name == QLatin1StringView("size")) {
      list = &found.sizes;
    } else if (name == QLatin1StringView("output") || name == QLatin1StringView("trace") ||
               name == QLatin1StringView("summary") || name == QLatin1StringView("boxes")) {
      list = &found.files;
    } else if (name == QLatin1StringView("animate")) {
      list = &found.animations;
    } else if (name == QLatin1StringView("problem") || name == QLatin1StringView("data")) {
      list = &found.inputs;
    } else if (name == QLatin1StringView("frames")) {
      list = &found.frames;
    } else if (name == QLatin1StringView("model")) {
      list = &found.models;
    } else if (name == QLatin1StringView("resolution")) {
      list = &found.resolutions;
    } else if (name == QLatin1StringView("threads") || name == QLatin1StringView("prior") ||
               name == QLatin1StringView("rule") || name == QLatin1StringView("rounding") ||
               name == QLatin1StringView("stop-after")) {
      list = &found.others;  // value options: what follows is theirs, not an option
    } else {
      continue;
    }
    std::optional<ValueAt> at;
    if (equals >= 0) {
      at = ValueAt{i, equals + 1};
    } else if (i + 1 < args.size()) {
      at = ValueAt{++i, 0};
    }
    if (at) {
      list->push_back(*at);
      if (list == &found.animations) {
        found.files.push_back(*at);
      }
    }
  }
  return found;
}

// A bare name inside the scratch folder; "", "-" and the missing folder
// keep their meaning.
QString scratchPath(const fs::path& out, const QString& value, std::set<std::string>& named) {
  if (value.isEmpty() || value == u'-') {
    return value;
  }
  if (value == QLatin1StringView("@missing")) {
    return QString::fromStdString((out / "missing" / "file").string());
  }
  QString name = value;
  name.replace(u'/', u'_');
  if (name == QLatin1StringView(".") || name == QLatin1StringView("..")) {
    name.prepend(u'_');
  }
  const QByteArray bytes = name.toUtf8();
  named.insert(bytes.toStdString());
  return QString::fromStdString(out.string()) + u'/' + name;
}

// An example named "@NAME" is read from the source tree; any other name
// from the scratch folder, where nothing but the folder "sub" is found. "-"
// is a name like any other there, not standard input.
QString inputPath(const fs::path& out, const QString& value) {
  if (value.startsWith(u'@') && value != QLatin1StringView("@missing")) {
    return QStringLiteral(SIVIA_EXAMPLES_DIR "/") + value.mid(1);
  }
  if (value == u'-') {
    return QString::fromStdString((out / "-").string());
  }
  std::set<std::string> unwritten;
  return scratchPath(out, value, unwritten);
}

std::optional<long long> side(QStringView digits) {
  if (digits.isEmpty() ||
      !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
    return std::nullopt;
  }
  long long v = 0;
  for (const QChar c : digits) {
    v = std::min(v * 10 + (c.unicode() - u'0'), 1LL << 40);
  }
  return v;
}

// A size the renderer would accept with a side above 64 pixels becomes a
// small one; rejected sizes stay as they are.
void capSize(QStringList& args, ValueAt at) {
  const QString value = valueOf(args, at);
  const qsizetype cross = value.indexOf(u'x');
  if (cross < 0) {
    return;
  }
  const auto width = side(QStringView(value).left(cross));
  const auto height = side(QStringView(value).mid(cross + 1));
  if (!width || !height || *width < 1 || *height < 1 || *width > 8192 || *height > 8192) {
    return;
  }
  if (*width > kMaxSide || *height > kMaxSide) {
    setValue(args, at,
             QStringLiteral("%1x%2").arg(*width % kMaxSide + 1).arg(*height % kMaxSide + 1));
  }
}

// The run's cost lies in the outlier count: a data view with 1 to 6 draws
// ten thousand points for each of up to tens of thousands of boxes, a
// parameter view with 2 to 5 paints hundreds of thousands of boxes. The
// cheap counts in their place still run the whole renderer.
// A run on the unconfirmed prior is a few boxes whatever q and the
// resolution: left as it is, so that status 3 is reachable.
bool namesUnconfirmedPrior(const QStringList& args) {
  return args.contains(fromView(kUnconfirmedPrior)) ||
         args.contains(QStringLiteral("--prior=") + fromView(kUnconfirmedPrior));
}

bool asksDataView(const QStringList& args, const Scan& found) {
  return std::any_of(found.views.begin(), found.views.end(),
                     [&](ValueAt at) { return valueOf(args, at) == QLatin1StringView("data"); });
}

void capOutliers(QStringList& args, const Scan& found) {
  const bool data = asksDataView(args, found);
  for (const ValueAt at : found.outliers) {
    const QByteArray text = valueOf(args, at).toUtf8();
    const std::optional<int> q = tryStrToInt(std::string_view(text.constData(), text.size()));
    if (q && data && *q >= 1 && *q <= 6) {
      setValue(args, at, QStringLiteral("7"));
    } else if (q && !data && *q >= 2 && *q <= 5) {
      setValue(args, at, QStringLiteral("1"));
    }
  }
}

// The frame count the renderer would take from text, else none.
std::optional<int> frameCount(const QString& text) {
  const std::optional<long long> count = side(text);
  if (!count || *count < kMinFrames || *count > kMaxFrames) {
    return std::nullopt;
  }
  return static_cast<int>(*count);
}

// Each frame is a picture: many of them only at the small sizes --size is
// capped to. Refused counts stay as they are.
void capFrames(QStringList& args, const Scan& found) {
  if (!found.sizes.empty()) {
    return;
  }
  for (const ValueAt at : found.frames) {
    const std::optional<int> count = frameCount(valueOf(args, at));
    if (count && *count > kMaxFramesAtAnySize) {
      setValue(args, at, QString::number(*count % kMaxFramesAtAnySize + 1));
    }
  }
}

// A resolution finer than the default multiplies the boundary boxes; a fine
// one the renderer would accept becomes the default.
void capResolution(QStringList& args, ValueAt at) {
  bool ok = false;
  const double eps = valueOf(args, at).toDouble(&ok);
  if (ok && eps >= 1e-4 && eps < 0.005) {
    setValue(args, at, QStringLiteral("0.005"));
  }
}

// The data view of a problem of one's own draws a curve of 10001 samples,
// each through the model's program, for every feasible box: over a hundred
// at the default resolution for the examples. Paved this coarsely, a few.
constexpr double kOwnDataResolution = 0.05;

void coarsenOwnDataView(QStringList& args, Scan& found) {
  if ((found.inputs.empty() && found.models.empty()) || !asksDataView(args, found)) {
    return;
  }
  if (found.resolutions.empty()) {
    args.insert(1, QStringLiteral("--resolution=%1").arg(kOwnDataResolution));
    found = scan(args);
    return;
  }
  for (const ValueAt at : found.resolutions) {
    bool ok = false;
    const double eps = valueOf(args, at).toDouble(&ok);
    if (ok && eps >= 1e-4 && eps < kOwnDataResolution) {
      setValue(args, at, QString::number(kOwnDataResolution));
    }
  }
}

// A regular file's identity, to see that one outside the scratch folder was
// neither made nor touched.
struct FileState {
  bool regular = false;
  off_t size = 0;
  long long mtime = 0;
  friend bool operator==(const FileState&, const FileState&) = default;
};

FileState stateOf(const QString& path) {
  struct stat info {};
  const QByteArray bytes = path.toUtf8();
  if (::stat(bytes.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return {};
  }
  return {true, info.st_size,
          static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

[[noreturn]] void fail(const char* what, const QStringList& args, const std::string& detail = {}) {
  std::fprintf(stderr, "%s%s%s\nargs:", what, detail.empty() ? "" : ": ", detail.c_str());
  for (const QString& arg : args) {
    std::fprintf(stderr, " [%s]", arg.toUtf8().constData());
  }
  std::fputc('\n', stderr);
  std::abort();
}

void show(const QStringList& args, int status) {
  std::fprintf(stderr, "status %d:", status);
  for (const QString& arg : args) {
    std::fprintf(stderr, " [%s]", arg.toUtf8().constData());
  }
  std::fputc('\n', stderr);
}

// The file starts as its name's format requires: PNG, SVG or PDF.
bool isPicture(const fs::path& file) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) {
    return false;
  }
  const std::optional<PictureFormat> format =
      pictureFormatOf(QString::fromStdString(file.filename().string()));
  const std::string_view magic = !format || *format == PictureFormat::Png ? "\x89PNG\r\n\x1a\n"
                                 : *format == PictureFormat::Svg          ? "<?xml"
                                                                          : "%PDF-";
  char start[8] = {};
  const bool ok = std::fread(start, 1, magic.size(), in) == magic.size() &&
                  std::memcmp(start, magic.data(), magic.size()) == 0;
  std::fclose(in);
  return ok;
}

// The GIF an --animate run wrote, with the number of frames it was asked for
// (the default without --frames): "" when it is so, else what is wrong.
std::string animationProblem(const fs::path& file, int frames) {
  QImageReader reader(QString::fromStdString(file.string()), "gif");
  if (!reader.canRead()) {
    return "not a GIF: " + reader.errorString().toStdString();
  }
  if (reader.imageCount() != frames) {
    return std::to_string(reader.imageCount()) + " frames, not " + std::to_string(frames);
  }
  for (int i = 1; i <= frames; ++i) {
    QImage frame;
    if (!reader.read(&frame)) {
      return "frame " + std::to_string(i) + ": " + reader.errorString().toStdString();
    }
  }
  return {};
}

void removeScratch() {
  std::error_code ignored;
  fs::remove_all(harness().root, ignored);
}

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (fs::temp_directory_path() / "fuzz_render_args.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("fuzz_render_args: scratch");
    std::abort();
  }
  Harness& h = harness();
  h.root = pattern;
  h.out = h.root / "out";
  h.subdir = h.out / "sub";
  std::atexit(removeScratch);
  h.sink = std::fopen((h.root / "sink").c_str(), "w");
  if (h.sink == nullptr) {
    std::perror("fuzz_render_args: sink");
    std::abort();
  }
  qInstallMessageHandler(dropMessage);
  h.show = std::getenv("FUZZ_RENDER_ARGS_SHOW") != nullptr;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Harness& h = harness();
  Bytes in(data, size);
  QStringList args = decode(in);
  Scan found = scan(args);
  if (!namesUnconfirmedPrior(args)) {
    coarsenOwnDataView(args, found);
  }
  std::set<std::string> named;
  for (const ValueAt at : found.files) {
    setValue(args, at, scratchPath(h.out, valueOf(args, at), named));
  }
  for (const ValueAt at : found.inputs) {
    setValue(args, at, inputPath(h.out, valueOf(args, at)));
  }
  for (const ValueAt at : found.sizes) {
    capSize(args, at);
  }
  capFrames(args, found);
  if (!namesUnconfirmedPrior(args)) {
    capOutliers(args, found);
    for (const ValueAt at : found.resolutions) {
      capResolution(args, at);
    }
  }

  fs::remove_all(h.out);
  fs::create_directories(h.subdir);
  const QString scratch = QString::fromStdString(h.root.string());
  std::vector<FileState> before;
  for (const QString& arg : args) {
    before.push_back(arg.contains(scratch) ? FileState{} : stateOf(arg));
  }

  if (::ftruncate(::fileno(h.sink), 0) != 0 || ::lseek(::fileno(h.sink), 0, SEEK_SET) != 0) {
    fail("cannot empty the sink", args);
  }
  const int status = renderMain(args, h.sink, h.sink);
  if (h.show) {
    show(args, status);
  }

  if (status != kRenderOk && status != kRenderWriteFailed && status != kRenderBadUsage &&
      status != kRenderUnconfirmed) {
    fail("exit status outside 0, 1, 2, 3", args, std::to_string(status));
  }
  if (status == kRenderUnconfirmed && !args.contains(QStringLiteral("--certify"))) {
    fail("exit status 3 without --certify", args);
  }
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (!args[i].contains(scratch) && !(stateOf(args[i]) == before[static_cast<std::size_t>(i)])) {
      fail("a file outside the scratch folder changed", args, args[i].toStdString());
    }
  }
  if (entries(h.root) != std::set<std::string>{"out", "sink"}) {
    fail("something was written next to the output folder", args);
  }
  if (!fs::is_directory(h.subdir) || !fs::is_empty(h.subdir)) {
    fail("the folder named as a file changed", args);
  }
  for (const std::string& entry : entries(h.out)) {
    if (entry != "sub" && named.count(entry) == 0) {
      fail("a file that no option named", args, entry);
    }
    if (entry != "sub" && status == kRenderBadUsage) {
      fail("a rejected command line wrote a file", args, entry);
    }
  }
  // A completed run has written every file it was given, whether or not
  // every verdict was confirmed.
  if ((status == kRenderOk || status == kRenderUnconfirmed) && !found.asksHelpOrVersion) {
    for (const ValueAt at : found.files) {
      const QString path = valueOf(args, at);
      if (path.isEmpty() || path == u'-') {
        continue;
      }
      const fs::path file(path.toStdString());
      if (!fs::is_regular_file(file)) {
        fail("a completed run without the file", args, file.string());
      }
      const bool output = args[at.arg].startsWith(QLatin1StringView("--output=")) ||
                          (at.offset == 0 && args[at.arg - 1] == QLatin1StringView("--output"));
      if (output && !isPicture(file)) {
        fail("a completed run with a picture not in its name's format", args, file.string());
      }
    }
    for (const ValueAt at : found.animations) {
      const std::optional<int> asked =
          found.frames.empty() ? kDefaultFrames : frameCount(valueOf(args, found.frames.front()));
      const std::string problem =
          animationProblem(valueOf(args, at).toStdString(), asked.value_or(0));
      if (!problem.empty()) {
        fail("a completed run with a bad animation", args, problem);
      }
    }
  }
  return 0;
}
