// The tooltip over the picture: world coordinates, and in the parameter view
// the box painted under the pointer.
#include <QApplication>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FormTestSupport.h"
#include "app/Tooltip.h"
#include "estimator/RunRecord.h"
#include "model/Problem.h"
#include "platform/TraceCanvas.h"
#include "plot/Repere.h"

namespace {

// A problem of n measurements, for the counts its tooltip names.
std::shared_ptr<const Problem> problemOf(int n) {
  // Both the model and the data are small fillers: the texts expected from the tests that use this
  // problem depend on n and on the box, not on what the model predicts.
  Result<Program> model = parseModel("p1 + p2*t");
  std::vector<Measurement> measurements(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    const std::string t = std::to_string(k + 1);
    // Measurement k is at time k + 1 with bounds [0, k + 1], so n = 12 ends with time 12 and [0,
    // 12]. Counting from 1 keeps the upper bound above the lower one. The success flag is dropped
    // on purpose, as the texts are fixed and well formed.
    static_cast<void>(makeMeasurement(t, "0", t, measurements[static_cast<std::size_t>(k)]));
  }
  // The prior is the same [0, 10] x [1, 3] that oneBox uses for its frame and its box, so picture,
  // box and problem agree.
  Result<Problem> problem = makeProblem(std::move(model).value(), measurements, {0, 10, 1, 3});
  return std::make_shared<const Problem>(std::move(problem).value());
}

// A picture of one box over the whole frame [0, 10] x [1, 3] on 100 x 50,
// of the built-in problem, or of one of n measurements.
PictureInfo oneBox(BoxClass cls, bool wholePrior, int q, Rule rule, int measurements = 0) {
  // Fields not set here keep their defaults. The tests rely on that for the rounding, which must
  // read as "round to nearest" until a test changes it.
  PictureInfo info;
  info.drawn = true;
  info.size = QSize(100, 50);
  info.frame = {0, 10, 1, 3};
  info.record.outliers = q;
  info.record.rule = rule;
  // A whole prior was settled without any split, hence depth 0; otherwise 3 is a sample depth that
  // the expected texts repeat. The two trailing zeros give the box an empty range of decisions,
  // since this record holds none.
  info.record.boxes.push_back({cls, {0, 10, 1, 3}, wholePrior ? 0 : 3, wholePrior, 0, 0});
  // With 0 the record's problem stays unset, and the tooltip must then count with the six
  // measurements of the built-in problem.
  if (measurements > 0) {
    info.record.problem = problemOf(measurements);
  }
  return info;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The tests work on three levels: pictureTooltip on a hand-made
// PictureInfo, boundText alone, and a real window that runs a view and is then asked through
// tooltipAt or a help event. A new slot must be a private slot to be run.
class TooltipTest : public QObject {
  Q_OBJECT

 private slots:
  // The class travels as an int, a type Qt's columns know without registration, and the test casts
  // it back to BoxClass. The column order here must match the order of the values streamed into
  // each row.
  void textOfAHandMadePicture_data() {
    QTest::addColumn<int>("cls");
    QTest::addColumn<bool>("wholePrior");
    QTest::addColumn<int>("q");
    QTest::addColumn<bool>("atMost");
    QTest::addColumn<QString>("expected");
    // Pixel (49, 24): the centre of the 100 x 50 picture, (4.95, 2.02).
    const QString at = QStringLiteral("p1 = 4.95, p2 = 2.02\n");
    const QString nearest = QStringLiteral("\narithmetic: round to nearest");
    // The hand-made record leaves the resolution at its default, and the reason expected is still
    // the resolution: that is the wording for a box that could be split further.
    QTest::newRow("boundary") << static_cast<int>(BoxClass::Boundary) << false << 2 << false
                              << at +
                                     QStringLiteral(
                                         "boundary box (below the resolution, "
                                         "undecided): p1 in [0, 10], p2 in [1, 3], "
                                         "depth 3") +
                                     nearest;
    QTest::newRow("feasible") << static_cast<int>(BoxClass::Feasible) << false << 2 << false
                              << at +
                                     QStringLiteral(
                                         "feasible box: p1 in [0, 10], p2 in [1, 3], "
                                         "depth 3") +
                                     nearest;
    // A whole prior is worded as a statement about every parameter vector, without depth or
    // separate bounds. The rule selects "at most" here and "exactly" in the next row.
    QTest::newRow("whole prior feasible")
        << static_cast<int>(BoxClass::Feasible) << true << 6 << true
        << at +
               QStringLiteral(
                   "The whole prior was found feasible at once: every parameter "
                   "vector in [0, 10] x [1, 3] has at most 6 outliers.") +
               nearest;
    QTest::newRow("whole prior infeasible")
        << static_cast<int>(BoxClass::Infeasible) << true << 0 << false
        << at +
               QStringLiteral(
                   "The whole prior was found infeasible at once: no parameter "
                   "vector in [0, 10] x [1, 3] has exactly 0 outliers.") +
               nearest;
  }

  // Counts that no parameter vector can have, under the rule the run used.
  void wholePriorOfAnImpossibleCount_data() {
    QTest::addColumn<int>("cls");
    QTest::addColumn<int>("q");
    QTest::addColumn<bool>("atMost");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("measurements");  // 0: the built-in six
    const QString at = QStringLiteral("p1 = 4.95, p2 = 2.02\n");
    // The %1 is filled by each row with its q. The closing arithmetic line is left out of these
    // texts because the test appends it.
    const QString negative = QStringLiteral(
        "The whole prior was found infeasible at once: no parameter vector can have a "
        "negative number of outliers (q = %1), so none in [0, 10] x [1, 3] fits.");
    // A negative count is impossible under both rules, so this row and the next expect the same
    // sentence, one with Exactly and one with AtMost.
    QTest::newRow("exactly -1") << static_cast<int>(BoxClass::Infeasible) << -1 << false
                                << at + negative.arg(-1) << 0;
    QTest::newRow("at most -3") << static_cast<int>(BoxClass::Infeasible) << -3 << true
                                << at + negative.arg(-3) << 0;
    // The first count above the six measurements. Exactly 7 is impossible whatever the prior, so
    // the reason names the number of measurements and not the prior's extent.
    QTest::newRow("exactly 7") << static_cast<int>(BoxClass::Infeasible) << 7 << false
                               << at + QStringLiteral(
                                           "The whole prior was found infeasible at once: "
                                           "with 6 measurements no parameter vector can "
                                           "have 7 outliers, so none in [0, 10] x [1, 3] "
                                           "fits.")
                               << 0;
    // True as it stands: at most 7 of six measurements are outside.
    QTest::newRow("at most 7") << static_cast<int>(BoxClass::Feasible) << 7 << true
                               << at + QStringLiteral(
                                           "The whole prior was found feasible at once: every "
                                           "parameter vector in [0, 10] x [1, 3] has at most 7 "
                                           "outliers.")
                               << 0;
    // The edge of the rule: six of six measurements can be outliers, so q = 6 is a possible count
    // and gets the ordinary wording. Only q above the number of measurements gets the special one.
    QTest::newRow("exactly 6") << static_cast<int>(BoxClass::Infeasible) << 6 << false
                               << at + QStringLiteral(
                                           "The whole prior was found infeasible at once: no "
                                           "parameter vector in [0, 10] x [1, 3] has exactly 6 "
                                           "outliers.")
                               << 0;
    // A problem's count is its own.
    QTest::newRow("exactly 8 of twelve")
        << static_cast<int>(BoxClass::Infeasible) << 8 << false
        << at + QStringLiteral(
                    "The whole prior was found infeasible at once: no parameter vector in "
                    "[0, 10] x [1, 3] has exactly 8 outliers.")
        << 12;
    // With the row before it, this brackets the record's own problem: 8 exceeds the built-in six
    // but not twelve, while 13 exceeds twelve. A tooltip that counted with six would fail both
    // rows.
    QTest::newRow("exactly 13 of twelve")
        << static_cast<int>(BoxClass::Infeasible) << 13 << false
        << at + QStringLiteral(
                    "The whole prior was found infeasible at once: with 12 measurements no "
                    "parameter vector can have 13 outliers, so none in [0, 10] x [1, 3] fits.")
        << 12;
    // One measurement checks the singular "1 measurement" next to the plural "2 outliers".
    QTest::newRow("exactly 2 of one")
        << static_cast<int>(BoxClass::Infeasible) << 2 << false
        << at + QStringLiteral(
                    "The whole prior was found infeasible at once: with 1 measurement no "
                    "parameter vector can have 2 outliers, so none in [0, 10] x [1, 3] fits.")
        << 1;
    // The singular "1 outlier" in the ordinary wording.
    QTest::newRow("exactly 1") << static_cast<int>(BoxClass::Infeasible) << 1 << false
                               << at + QStringLiteral(
                                           "The whole prior was found infeasible at once: no "
                                           "parameter vector in [0, 10] x [1, 3] has exactly 1 "
                                           "outlier.")
                               << 0;
  }
  void wholePriorOfAnImpossibleCount() {
    QFETCH(int, cls);
    QFETCH(int, q);
    QFETCH(bool, atMost);
    QFETCH(QString, expected);
    QFETCH(int, measurements);
    // The box is the whole prior in every row, since the special wording belongs to a prior
    // decided at once.
    const PictureInfo info = oneBox(static_cast<BoxClass>(cls), true, q,
                                    atMost ? Rule::AtMost : Rule::Exactly, measurements);
    QCOMPARE(pictureTooltip(info, QPoint(49, 24)),
             expected + QStringLiteral("\narithmetic: round to nearest"));
  }

  // What the paver decides for those counts: the whole prior at once, and
  // the window's tooltip says why.
  void windowExplainsAnImpossibleCount_data() {
    // The text is q as typed into the window, so these rows cover the path from the input through
    // the run to the tooltip, unlike the hand-made records above.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    QTest::newRow("-1") << QStringLiteral("-1")
                        << QStringLiteral(
                               "no parameter vector can have a negative number of "
                               "outliers (q = -1)");
    QTest::newRow("7") << QStringLiteral("7")
                       << QStringLiteral(
                              "with 6 measurements no parameter vector can have 7 "
                              "outliers");
    // The largest 32-bit int: comparing q with the number of measurements must not add to q, which
    // would overflow.
    QTest::newRow("2147483647") << QStringLiteral("2147483647")
                                << QStringLiteral(
                                       "with 6 measurements no parameter vector can "
                                       "have 2147483647 outliers");
    // The smallest 32-bit int has no positive counterpart, so the text must print q as it stands
    // and not from its negation.
    QTest::newRow("-2147483648")
        << QStringLiteral("-2147483648")
        << QStringLiteral(
               "no parameter vector can have a negative number of outliers (q = "
               "-2147483648)");
  }
  void windowExplainsAnImpossibleCount() {
    QFETCH(QString, text);
    QFETCH(QString, reason);
    ShownForm form;
    runView(*form, View::Parameters, text);
    // The extreme counts are accepted as input: the run goes through, and the explanation comes
    // from the tooltip and not from an error message.
    QVERIFY(form.errors().messages().isEmpty());
    const QString tooltip = form->tooltipAt(QPoint(340, 220));
    QVERIFY2(
        tooltip.contains(QStringLiteral("The whole prior was found infeasible at once: ") + reason),
        qPrintable(tooltip));
    // "exactly" belongs to the ordinary wording, so its absence shows that the reason replaces
    // that sentence and is not added to it.
    QVERIFY2(!tooltip.contains(QStringLiteral("exactly")), qPrintable(tooltip));
  }

  // The fewest significant digits within half the spacing of the bound:
  // bounds of boxes paved from the window's prior at depths 6 to 40, and
  // the edge cases.
  void boundTextIsTheShortestThatTellsNeighboursApart_data() {
    // The spacing is the distance to the neighbouring bound. A rounded text is good enough when it
    // lies strictly nearer to the bound than half of that distance, so that two neighbours cannot
    // print alike.
    QTest::addColumn<double>("bound");
    QTest::addColumn<double>("spacing");
    QTest::addColumn<QString>("expected");
    // Half the spacing is 0.3125 and 7 is 0.25 away from 6.75, so a single digit is enough.
    QTest::newRow("depth 6, p1") << 6.75 << 0.625 << "7";
    // Half the spacing is about 0.0049. 7.3 is 0.023 away and too far; 7.28 is 0.0027 away and
    // passes.
    QTest::newRow("depth 18, p1") << 7.27734375 << 0.009765625 << "7.28";
    // 1.3 is about 0.0052 away, just inside the half spacing of about 0.0058. Depth alone does not
    // set the number of digits.
    QTest::newRow("depth 18, p2") << 1.2947656249999997 << 0.0116796875 << "1.3";
    QTest::newRow("depth 30, p2") << 1.2912982177734371 << 1.2914807128906247 - 1.2912982177734371
                                  << "1.2913";
    // 7.28572 misses by about 3.0e-06, more than the half spacing of about 2.4e-06, so a seventh
    // digit is needed.
    QTest::newRow("depth 40, p1") << 7.285717010498047 << 4.76837158203125e-06 << "7.285717";
    QTest::newRow("negative") << -1.2578125 << 0.0390625 << "-1.26";
    QTest::newRow("already short") << 0.01 << 2.99 << "0.01";
    QTest::newRow("prior's edge") << -2.0 << 10.0 << "-2";
    // From here a few rows fix the notation: a short text in exponent form is still written out in
    // plain digits.
    QTest::newRow("ten, not 1e+01") << 10.0 << 10.0 << "10";
    QTest::newRow("plain as the renderer prints, not 1e-04") << 0.0001 << 1e-6 << "0.0001";
    QTest::newRow("a million, not 1e+06") << 1e6 << 0.5 << "1000000";
    QTest::newRow("one digit for a wide spacing") << 4.95 << 100.0 << "5";
    // 2 is exactly half a spacing away: as near the neighbour's bound.
    QTest::newRow("half a spacing is not enough") << 1.5 << 1.0 << "1.5";
    // The spacing is one step between doubles. The text "1" would be a whole step away, so all 17
    // digits stay.
    QTest::newRow("an ulp apart needs every digit")
        << 1.0000000000000002 << 2.220446049250313e-16 << "1.0000000000000002";
    // Without a usable spacing nothing may be rounded away. Zero, negative and NaN spacings all
    // fall back to the text that gives back the same double.
    QTest::newRow("no spacing: the exact text") << 7.28466796875 << 0.0 << "7.28466796875";
    QTest::newRow("negative spacing") << 0.1 << -1.0 << "0.1";
    QTest::newRow("NaN spacing") << 2.0078125 << std::nan("") << "2.0078125";
  }
  void boundTextIsTheShortestThatTellsNeighboursApart() {
    QFETCH(double, bound);
    QFETCH(double, spacing);
    QFETCH(QString, expected);
    QCOMPARE(boundText(bound, spacing), expected);
  }

  void textOfAHandMadePicture() {
    QFETCH(int, cls);
    QFETCH(bool, wholePrior);
    QFETCH(int, q);
    QFETCH(bool, atMost);
    QFETCH(QString, expected);
    const PictureInfo info =
        oneBox(static_cast<BoxClass>(cls), wholePrior, q, atMost ? Rule::AtMost : Rule::Exactly);
    // The tooltip reads the centre of the pixel: p1 = 0 + 49.5 * 10 / 100 = 4.95. Rows count
    // downwards from the upper bound, so p2 = 3 - 24.5 * 2 / 50 = 2.02.
    QCOMPARE(pictureTooltip(info, QPoint(49, 24)), expected);
  }

  // Far from 0 a boundary box one double wide can be wider than the
  // resolution: it says why it is undecided.
  void boundaryBoxSaysWhyItIsUndecided_data() {
    QTest::addColumn<double>("p1Inf");
    QTest::addColumn<double>("p1Sup");
    QTest::addColumn<QString>("why");
    // Near 1e12 neighbouring doubles are about 0.000122 apart, more than the resolution of 0.0001
    // set below. The box is still too wide by the resolution, yet there is no double between its
    // bounds to split at.
    QTest::newRow("one double wide at 1e12")
        << 1e12 << std::nextafter(1e12, 2e12)
        << QStringLiteral("boundary box (too narrow for the doubles to split, undecided)");
    // Here p1 is about 0.00005 wide, half the resolution, with many doubles in between, so the
    // resolution is the reason.
    QTest::newRow("below the resolution")
        << 1.0 << 1.00005 << QStringLiteral("boundary box (below the resolution, undecided)");
  }
  void boundaryBoxSaysWhyItIsUndecided() {
    QFETCH(double, p1Inf);
    QFETCH(double, p1Sup);
    QFETCH(QString, why);
    PictureInfo info;
    info.drawn = true;
    info.size = QSize(100, 50);
    info.frame = {p1Inf, p1Sup, 0.5, 0.50005};
    info.record.resolution = 0.0001;
    info.record.boxes.push_back(
        {BoxClass::Boundary, {p1Inf, p1Sup, 0.5, 0.50005}, 30, false, 0, 0});
    const QString text = pictureTooltip(info, QPoint(49, 24));
    // The leading newline and the ": p1 in [" after the reason pin it to the start of the box
    // line. The bounds stay out of the check, as their digits are tested on their own.
    QVERIFY2(text.contains(u'\n' + why + QStringLiteral(": p1 in [")), qPrintable(text));
  }

  // A record of an outward-rounded run says so.
  void textNamesOutwardRounding() {
    PictureInfo info = oneBox(BoxClass::Feasible, false, 2, Rule::Exactly);
    info.record.rounding = Rounding::Outward;
    const QString text = pictureTooltip(info, QPoint(49, 24));
    // Matching from the depth on shows that the rounding line follows the box line directly and
    // ends the text.
    QVERIFY2(text.endsWith(QStringLiteral("depth 3\narithmetic: rounded outward")),
             qPrintable(text));
  }

  void nothingOffThePictureOrBeforeARun() {
    PictureInfo info = oneBox(BoxClass::Feasible, false, 2, Rule::Exactly);
    // Pixels run from 0 to 99 and from 0 to 49, so x = 100, y = 50 and x = -1 are each just
    // outside, while (99, 49) is the last pixel inside.
    QVERIFY(pictureTooltip(info, QPoint(100, 10)).isEmpty());
    QVERIFY(pictureTooltip(info, QPoint(10, 50)).isEmpty());
    QVERIFY(pictureTooltip(info, QPoint(-1, 10)).isEmpty());
    QVERIFY(!pictureTooltip(info, QPoint(99, 49)).isEmpty());
    // The record and its box are still there; the flag alone must silence the tooltip.
    info.drawn = false;
    QVERIFY(pictureTooltip(info, QPoint(10, 10)).isEmpty());
  }

  void windowBeforeAnyRunShowsNone() {
    ShownForm form;
    QVERIFY(form->tooltipAt(QPoint(10, 10)).isEmpty());
  }

  // The first click, q = 0: the blue picture and what it means.
  void windowSaysWhyTheFirstPictureIsBlue() {
    ShownForm form;
    runView(*form, View::Parameters, QStringLiteral("0"));
    const QString text = form->tooltipAt(QPoint(340, 220));
    // The picture is 680 x 441 pixels: p1 = -2 + 340.5 * 10 / 680 = 3.007 and p2 = 3 - 220.5 *
    // 2.99 / 441 = 1.505.
    QVERIFY2(text.startsWith(QStringLiteral("p1 = 3.007, p2 = 1.505\n")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("The whole prior was found infeasible at once: no "
                                          "parameter vector in [-2, 8] x [0.01, 3] has exactly "
                                          "0 outliers.\narithmetic: round to nearest")),
             qPrintable(text));
  }

  // A hover reaches the window as a tooltip event: the tooltip shows the
  // text, and hides again off the picture.
  void hoverShowsTheTooltip() {
    ShownForm form;
    runView(*form, View::Data, QStringLiteral("2"));
    const QPoint at(340, 220);
    // A help event carries the position twice, in the widget's coordinates and on the screen; both
    // must name the same point.
    QHelpEvent hover(QEvent::ToolTip, at, form->mapToGlobal(at));
    QApplication::sendEvent(&*form, &hover);
    // Showing and hiding may need the event loop, so both checks poll instead of looking once.
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("t = 3.507, y = 1"));
    // Growing the window makes room for a point that is inside the form but off the picture, which
    // keeps the size it was drawn at.
    form->resize(900, 600);
    const QPoint outside(850, 550);  // beyond the client area the run drew on
    QHelpEvent away(QEvent::ToolTip, outside, form->mapToGlobal(outside));
    QApplication::sendEvent(&*form, &away);
    QTRY_VERIFY(!QToolTip::isVisible());
  }

  // A hover on q or a button, back over the picture, is no hover on the
  // picture: the control's tooltip or none, never the picture's.
  void controlsDoNotShowThePicturesTooltip_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("q") << "Edit1";
    QTest::newRow("Data") << "Data";
    QTest::newRow("Parameters") << "Parameters";
  }
  void controlsDoNotShowThePicturesTooltip() {
    QFETCH(QString, control);
    ShownForm form;
    runView(*form, View::Data, QStringLiteral("2"));
    // The click has to come before the lookup below, which requires the control to be visible
    // again after the run.
    clickFreeArea(*form);
    auto* widget = form->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr && widget->isVisible());
    const QPoint at = widget->rect().center();
    QHelpEvent hover(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &hover);
    // The form is asked in its own coordinates, hence geometry(), while the event above uses
    // rect(), the control's own.
    QCOMPARE(form->tooltipAt(widget->geometry().center()), QString());
    // Gives a wrong tooltip time to appear; without the wait the next check could pass merely
    // because nothing had been shown yet.
    QTest::qWait(20);
    QVERIFY2(!QToolTip::isVisible() || QToolTip::text() == widget->toolTip(),
             qPrintable(QToolTip::text()));
    // Beside it the picture's own.
    QVERIFY(!form->tooltipAt(QPoint(20, 20)).isEmpty());
  }

  void windowDataViewShowsTimeAndValue() {
    ShownForm form;
    runView(*form, View::Data, QStringLiteral("2"));
    // The whole text is compared: in the data view there is no box line and no arithmetic line.
    QCOMPARE(form->tooltipAt(QPoint(340, 220)), QStringLiteral("t = 3.507, y = 1"));
  }

  // The largest feasible box of q = 2, at the centre of its rectangle: its
  // class and exact bounds.
  void windowNamesTheBoxUnderThePointer() {
    ShownForm form;
    runView(*form, View::Parameters, QStringLiteral("2"));
    // The reference drawing below must have the window's client size, or the pixel computed from
    // it would point elsewhere in the window.
    const QSize size(form->ClientWidth(), form->ClientHeight());

    RunRecord record;
    std::string trace;
    TraceCanvas canvas(trace);
    OffscreenSurface surface(canvas, size.width(), size.height());
    // Repeats the window's run with the same view and q, this time keeping the record, so that the
    // expected box comes from the paving and not from fixed numbers.
    runView(surface, requestFor(View::Parameters, 2), RunOutputs(&record));
    // Points into record.boxes, so the record must not change until the last use below.
    const SettledBox* largest = nullptr;
    for (const SettledBox& s : record.boxes) {
      const auto area = [](const BoxBounds& b) {
        return (b.p1Sup - b.p1Inf) * (b.p2Sup - b.p2Inf);
      };
      // The strict comparison keeps the first of several boxes of equal area. A large box is
      // chosen so that the centre of its rectangle lies well inside it.
      if (s.cls == BoxClass::Feasible &&
          (largest == nullptr || area(s.bounds) > area(largest->bounds))) {
        largest = &s;
      }
    }
    QVERIFY(largest != nullptr);

    // Its rectangle as the frame draws it.
    std::string drawn;
    TraceCanvas boxCanvas(drawn);
    OffscreenSurface boxSurface(boxCanvas, size.width(), size.height());
    // The frame must span the window's prior, [-2, 8] x [0.01, 3], for the box to land on the same
    // pixels as in the window.
    const PlotFrame frame(boxSurface, -2, 8, 0.01, 3);
    box b(2, true);
    b.item(1) = Interval(largest->bounds.p1Inf, largest->bounds.p1Sup);
    b.item(2) = Interval(largest->bounds.p2Inf, largest->bounds.p2Sup);
    frame.drawBox(b, clGray, clBlack, bsSolid);
    // The text is read right after this, so what the canvas still holds has to be written out
    // first.
    boxCanvas.flush();
    const QString rectangle =
        QString::fromStdString(drawn).split(u'\n').filter(QStringLiteral("Rectangle")).first();
    const QStringList c = rectangle.split(u' ');
    // Words 1 to 4 of the traced line are the two corners as x, y, x, y. The mean of each pair is
    // the centre, whichever corner comes first.
    const QPoint centre((c[1].toInt() + c[3].toInt()) / 2, (c[2].toInt() + c[4].toInt()) / 2);

    const QString text = form->tooltipAt(centre);
    const BoxBounds& l = largest->bounds;
    // Each bound is rounded against the width of its own side, as the tooltip has to do. The four
    // strings are filled in one call and the depth, %5, in a second.
    const QString expected =
        QStringLiteral("feasible box: p1 in [%1, %2], p2 in [%3, %4], depth %5")
            .arg(boundText(l.p1Inf, l.p1Sup - l.p1Inf), boundText(l.p1Sup, l.p1Sup - l.p1Inf),
                 boundText(l.p2Inf, l.p2Sup - l.p2Inf), boundText(l.p2Sup, l.p2Sup - l.p2Inf))
            .arg(largest->depth);
    QVERIFY2(text.endsWith(u'\n' + expected + QStringLiteral("\narithmetic: round to nearest")),
             qPrintable(text + QStringLiteral(" / ") + expected));
  }

  // Every box of a paving, as the tooltip names it, differs from every
  // other box of its depth, and no bound needs more than six significant
  // digits.
  void everyBoxOfAPavingPrintsShortAndDistinct() {
    // Declared outside the block because it outlives the canvas and the surface, which are needed
    // only for the run.
    RunRecord record;
    {
      std::string trace;
      TraceCanvas canvas(trace);
      OffscreenSurface surface(canvas, 680, 441);
      runView(surface, requestFor(View::Parameters, 2), RunOutputs(&record));
    }
    // Keeps the test from passing on an empty or tiny paving, where the loop would prove little.
    QVERIFY(record.boxes.size() > 100);
    // Skips whatever stands between "box" and the colon, such as the reason of a boundary box, and
    // captures the bounds alone. The depth is left out because it is part of the map's key.
    const QRegularExpression named(QStringLiteral("box[^:]*: (p1 in .*), depth"));
    std::map<std::pair<int, QString>, BoxBounds> printed;
    int longest = 0;
    for (const SettledBox& s : record.boxes) {
      // The box alone on a one-pixel picture of itself: the pixel's centre
      // lies in it.
      PictureInfo one;
      one.drawn = true;
      one.size = QSize(1, 1);
      one.frame = {s.bounds.p1Inf, s.bounds.p1Sup, s.bounds.p2Inf, s.bounds.p2Sup};
      one.record.boxes = {s};
      const QString tooltip = pictureTooltip(one, QPoint(0, 0));
      const QRegularExpressionMatch match = named.match(tooltip);
      QVERIFY2(match.hasMatch(), qPrintable(tooltip));
      const QString text = match.captured(1);
      // emplace leaves an existing entry alone, so on a repeated text "at" is the earlier box.
      // That is accepted only if the bounds are identical; boxes of different depths may print
      // alike.
      const auto [at, inserted] = printed.emplace(std::pair(s.depth, text), s.bounds);
      QVERIFY2(
          inserted || at->second == s.bounds,
          qPrintable(QStringLiteral("two boxes of depth %1 print as %2").arg(s.depth).arg(text)));
      // Splitting at everything that cannot be part of a number also yields the 1 and 2 of "p1"
      // and "p2". They are one digit long and so cannot raise the maximum.
      for (const QString& number :
           text.split(QRegularExpression(QStringLiteral("[^0-9.e-]+")), Qt::SkipEmptyParts)) {
        // Sign, point and leading zeros carry no precision: 0.0125 becomes 00125 and then 125,
        // three digits. Trailing zeros are counted, so 10 has two.
        QString digits = number;
        digits.remove(u'-').remove(u'.');
        while (digits.startsWith(u'0')) {
          digits.remove(0, 1);
        }
        longest = std::max(longest, static_cast<int>(digits.size()));
      }
    }
    QVERIFY2(longest <= 6, qPrintable(QStringLiteral("%1 significant digits").arg(longest)));
  }
};

// Supplies main with the application object the widgets need and runs the slots. The moc output is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TooltipTest)
#include "TooltipTest.moc"
