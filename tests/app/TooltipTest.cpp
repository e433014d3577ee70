// The tooltip over the picture: world coordinates, and in the parameter view
// the box painted under the pointer.
#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <string>

#include "FormTestSupport.h"
#include "app/Tooltip.h"
#include "estimator/RunRecord.h"
#include "platform/TraceCanvas.h"
#include "plot/Repere.h"

namespace {

QString exact(double v) {
  return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// A picture of one box over the whole frame [0, 10] x [1, 3] on 100 x 50.
PictureInfo oneBox(BoxClass cls, bool wholePrior, int q, Rule rule) {
  PictureInfo info;
  info.drawn = true;
  info.size = QSize(100, 50);
  info.frame = {0, 10, 1, 3};
  info.record.outliers = q;
  info.record.rule = rule;
  info.record.boxes.push_back({cls, {0, 10, 1, 3}, wholePrior ? 0 : 3, wholePrior, 0, 0});
  return info;
}

}  // namespace

class TooltipTest : public QObject {
  Q_OBJECT

 private slots:
  void textOfAHandMadePicture_data() {
    QTest::addColumn<int>("cls");
    QTest::addColumn<bool>("wholePrior");
    QTest::addColumn<int>("q");
    QTest::addColumn<bool>("atMost");
    QTest::addColumn<QString>("expected");
    // Pixel (49, 24): the centre of the 100 x 50 picture, (4.95, 2.02).
    const QString at = QStringLiteral("p1 = 4.95, p2 = 2.02\n");
    const QString nearest = QStringLiteral("\narithmetic: round to nearest");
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

  void textOfAHandMadePicture() {
    QFETCH(int, cls);
    QFETCH(bool, wholePrior);
    QFETCH(int, q);
    QFETCH(bool, atMost);
    QFETCH(QString, expected);
    const PictureInfo info =
        oneBox(static_cast<BoxClass>(cls), wholePrior, q, atMost ? Rule::AtMost : Rule::Exactly);
    QCOMPARE(pictureTooltip(info, QPoint(49, 24)), expected);
  }

  // A record of an outward-rounded run says so.
  void textNamesOutwardRounding() {
    PictureInfo info = oneBox(BoxClass::Feasible, false, 2, Rule::Exactly);
    info.record.rounding = Rounding::Outward;
    const QString text = pictureTooltip(info, QPoint(49, 24));
    QVERIFY2(text.endsWith(QStringLiteral("depth 3\narithmetic: rounded outward")),
             qPrintable(text));
  }

  void nothingOffThePictureOrBeforeARun() {
    PictureInfo info = oneBox(BoxClass::Feasible, false, 2, Rule::Exactly);
    QVERIFY(pictureTooltip(info, QPoint(100, 10)).isEmpty());
    QVERIFY(pictureTooltip(info, QPoint(10, 50)).isEmpty());
    QVERIFY(pictureTooltip(info, QPoint(-1, 10)).isEmpty());
    QVERIFY(!pictureTooltip(info, QPoint(99, 49)).isEmpty());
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
    QHelpEvent hover(QEvent::ToolTip, at, form->mapToGlobal(at));
    QApplication::sendEvent(&*form, &hover);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("t = 3.507, y = 1"));
    form->resize(900, 600);
    const QPoint outside(850, 550);  // beyond the client area the run drew on
    QHelpEvent away(QEvent::ToolTip, outside, form->mapToGlobal(outside));
    QApplication::sendEvent(&*form, &away);
    QTRY_VERIFY(!QToolTip::isVisible());
  }

  void windowDataViewShowsTimeAndValue() {
    ShownForm form;
    runView(*form, View::Data, QStringLiteral("2"));
    QCOMPARE(form->tooltipAt(QPoint(340, 220)), QStringLiteral("t = 3.507, y = 1"));
  }

  // The largest feasible box of q = 2, at the centre of its rectangle: its
  // class and exact bounds.
  void windowNamesTheBoxUnderThePointer() {
    ShownForm form;
    runView(*form, View::Parameters, QStringLiteral("2"));
    const QSize size(form->ClientWidth(), form->ClientHeight());

    RunRecord record;
    std::string trace;
    TraceCanvas canvas(trace);
    OffscreenSurface surface(canvas, size.width(), size.height());
    RunKnobs knobs;
    knobs.record = &record;
    box prior(2, true);
    setPrior(prior);
    runView(View::Parameters, surface, prior, 2, knobs);
    const SettledBox* largest = nullptr;
    for (const SettledBox& s : record.boxes) {
      const auto area = [](const BoxBounds& b) {
        return (b.p1Sup - b.p1Inf) * (b.p2Sup - b.p2Inf);
      };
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
    const PlotFrame frame(boxSurface, -2, 8, 0.01, 3);
    box b(2, true);
    b.item(1) = Interval(largest->bounds.p1Inf, largest->bounds.p1Sup);
    b.item(2) = Interval(largest->bounds.p2Inf, largest->bounds.p2Sup);
    frame.drawBox(b, clGray, clBlack, bsSolid);
    boxCanvas.flush();
    const QString rectangle =
        QString::fromStdString(drawn).split(u'\n').filter(QStringLiteral("Rectangle")).first();
    const QStringList c = rectangle.split(u' ');
    const QPoint centre((c[1].toInt() + c[3].toInt()) / 2, (c[2].toInt() + c[4].toInt()) / 2);

    const QString text = form->tooltipAt(centre);
    const QString expected =
        QStringLiteral("feasible box: p1 in [%1, %2], p2 in [%3, %4], depth %5")
            .arg(exact(largest->bounds.p1Inf), exact(largest->bounds.p1Sup),
                 exact(largest->bounds.p2Inf), exact(largest->bounds.p2Sup))
            .arg(largest->depth);
    QVERIFY2(text.endsWith(u'\n' + expected + QStringLiteral("\narithmetic: round to nearest")),
             qPrintable(text + QStringLiteral(" / ") + expected));
  }
};

QTEST_MAIN(TooltipTest)
#include "TooltipTest.moc"
