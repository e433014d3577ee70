// Zooming into the parameter view: a rectangle dragged on its picture is
// paved as the prior, the renderer's run for that prior; a short press stays
// the click, and F4, the panel's button or "Parameters" go back.
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRubberBand>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdint>

#include "FormTestSupport.h"
#include "app/StepPanel.h"
#include "model/Problem.h"
#include "platform/NumberText.h"
#include "plot/Mapping.h"
#include "support/RenderRun.h"

namespace {

constexpr QSize kPicture(680, 441);
const QString kLine = QStringLiteral(SIVIA_EXAMPLES_DIR "/line.json");

QString text(double v) {
  return QString::fromStdString(numberText(v));
}

QString describe(const BoxBounds& b) {
  return QStringLiteral("[%1, %2] x [%3, %4]")
      .arg(text(b.p1Inf), text(b.p1Sup), text(b.p2Inf), text(b.p2Sup));
}

// The world rectangle between the centres of two pixels of the picture, as
// the parameter view maps its prior onto it.
BoxBounds worldBetween(const BoxBounds& frame, QPoint a, QPoint b) {
  const FrameMapping mapping(Interval(frame.p1Inf, frame.p1Sup), Interval(frame.p2Inf, frame.p2Sup),
                             kPicture.width(), kPicture.height());
  const double x1 = mapping.xAt(a.x());
  const double x2 = mapping.xAt(b.x());
  const double y1 = mapping.yAt(a.y());
  const double y2 = mapping.yAt(b.y());
  return {std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2)};
}

// A point as the tooltip's first line gives it, to four digits.
QString worldText(double p1, double p2) {
  return QStringLiteral("p1 = %1, p2 = %2")
      .arg(QString::fromStdString(numberText(p1, Digits::significant(4))),
           QString::fromStdString(numberText(p2, Digits::significant(4))));
}

// A press, two moves and a release of the left button.
void drag(QWidget& widget, QPoint from, QPoint to) {
  QTest::mousePress(&widget, Qt::LeftButton, {}, from);
  QTest::mouseMove(&widget, (from + to) / 2);
  QTest::mouseMove(&widget, to);
  QTest::mouseRelease(&widget, Qt::LeftButton, {}, to);
}

QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The renderer's options for the request: what the panel's zoom line says.
QStringList rendererOptions(const RunRequest& r, bool problemFile) {
  QStringList options;
  if (problemFile) {
    options << QStringLiteral("--problem") << kLine;
  }
  options << QStringLiteral("--prior")
          << QStringLiteral("%1:%2,%3:%4")
                 .arg(text(r.prior.p1Inf), text(r.prior.p1Sup), text(r.prior.p2Inf),
                      text(r.prior.p2Sup))
          << QStringLiteral("--resolution") << text(r.resolution) << QStringLiteral("--outliers")
          << QString::number(r.q) << QStringLiteral("--rule")
          << (r.rule == Rule::AtMost ? QStringLiteral("at-most") : QStringLiteral("exactly"))
          << QStringLiteral("--rounding")
          << (r.rounding == Rounding::Outward ? QStringLiteral("outward")
                                              : QStringLiteral("nearest"))
          << QStringLiteral("--size")
          << QStringLiteral("%1x%2").arg(kPicture.width()).arg(kPicture.height());
  return options;
}

// The prior of a summary's JSON; none when it has none.
std::optional<BoxBounds> summaryPrior(const std::string& json) {
  const QJsonObject prior = QJsonDocument::fromJson(QByteArray::fromStdString(json))
                                .object()
                                .value("parameters")
                                .toObject()
                                .value("prior")
                                .toObject();
  const QJsonArray p1 = prior.value("p1").toArray();
  const QJsonArray p2 = prior.value("p2").toArray();
  if (p1.size() != 2 || p2.size() != 2) {
    return std::nullopt;
  }
  return BoxBounds{p1[0].toDouble(), p1[1].toDouble(), p2[0].toDouble(), p2[1].toDouble()};
}

// Everything of the two requests that a run depends on but the prior and
// the resolution; empty when equal.
QString describeOtherSettings(const RunRequest& actual, const RunRequest& expected) {
  if (actual.view != expected.view || actual.q != expected.q || actual.rule != expected.rule ||
      actual.rounding != expected.rounding || actual.problem != expected.problem ||
      actual.size != expected.size || actual.stopAfter != expected.stopAfter) {
    return QStringLiteral("the zoomed run is not the shown run on another prior");
  }
  return {};
}

QRubberBand* bandOf(TForm1& form) {
  return form.findChild<QRubberBand*>();
}

QWidget* zoomLine(TForm1& form) {
  return form.settings().findChild<QWidget*>(QStringLiteral("Zoom"));
}

}  // namespace

class FormZoomTest : public QObject {
  Q_OBJECT

 private slots:
  // Each drag paves the rectangle between the pixels of its press and its
  // release (clamped to the picture) as the prior of the same run, at the
  // resolution scaled by the larger of the sides' shares to two digits:
  // the very run, picture, summary and figure of the renderer for that
  // prior. A second drag zooms into the zoomed picture.
  void dragPavesTheRectangle_data() {
    QTest::addColumn<bool>("problemFile");
    QTest::addColumn<int>("q");
    QTest::addColumn<int>("rule");  // the combo boxes' indexes
    QTest::addColumn<int>("rounding");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QPoint>("clampedTo");
    QTest::addColumn<double>("resolution");
    // p1: 169 of 680 columns, p2: 110 of 441 rows: 0.005 * 0.2494.
    QTest::newRow("built-in, down and right") << false << 2 << 0 << 0 << QPoint(170, 110)
                                              << QPoint(339, 220) << QPoint(339, 220) << 0.0012;
    QTest::newRow("built-in, up and left, at most, outward")
        << false << 3 << 1 << 1 << QPoint(400, 300) << QPoint(200, 150) << QPoint(200, 150)
        << 0.0017;
    // Released beyond the picture's top right: its corner pixel.
    QTest::newRow("built-in, released outside the picture")
        << false << 2 << 0 << 0 << QPoint(340, 220) << QPoint(900, -30) << QPoint(679, 0) << 0.0025;
    // The line's prior [-1, 3] x [0, 1] at the window's 0.005: 0.005 * 0.408.
    QTest::newRow("problem file, outward")
        << true << 2 << 0 << 1 << QPoint(204, 180) << QPoint(476, 360) << QPoint(476, 360) << 0.002;
    // Below the renderer's finest: the finest.
    QTest::newRow("built-in, a few pixels")
        << false << 2 << 0 << 0 << QPoint(300, 200) << QPoint(306, 206) << QPoint(306, 206) << 1e-4;
    // The drag distance itself is a drag, as Qt's own drags count it.
    const int d = QApplication::startDragDistance();
    const QPoint atDistance(300 + d / 2, 200 + d - d / 2);
    QTest::newRow("built-in, exactly the drag distance")
        << false << 2 << 0 << 0 << QPoint(300, 200) << atDistance << atDistance << 1e-4;
  }
  void dragPavesTheRectangle() {
    QFETCH(bool, problemFile);
    QFETCH(int, q);
    QFETCH(int, rule);
    QFETCH(int, rounding);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QPoint, clampedTo);
    QFETCH(double, resolution);
    ShownForm form;
    if (problemFile) {
      form->openProblem(kLine);
    } else {
      form->toggleSettings();
    }
    form->settings().rule()->setCurrentIndex(rule);
    form->settings().rounding()->setCurrentIndex(rounding);
    runView(*form, View::Parameters, QString::number(q));
    QVERIFY(form->lastRun().has_value());
    const RunRequest shown = *form->lastRun();
    QVERIFY(!zoomLine(*form)->isVisible());

    drag(*form, from, to);
    const BoxBounds expected = worldBetween(shown.prior, from, clampedTo);
    QVERIFY(form->lastRun().has_value());
    const RunRequest zoomed = *form->lastRun();
    QVERIFY2(
        zoomed.prior == expected,
        qPrintable(describe(zoomed.prior) + QStringLiteral(", expected ") + describe(expected)));
    QCOMPARE(zoomed.resolution, resolution);
    const QString other = describeOtherSettings(zoomed, shown);
    QVERIFY2(other.isEmpty(), qPrintable(other));
    QVERIFY(form.errors().messages().isEmpty());
    QVERIFY(describeControls(*form, false).isEmpty());
    // The tooltip reads the zoomed frame.
    const QString tip = form->tooltipAt(QPoint(0, kPicture.height() - 1));
    const FrameMapping mapping(Interval(expected.p1Inf, expected.p1Sup),
                               Interval(expected.p2Inf, expected.p2Sup), kPicture.width(),
                               kPicture.height());
    const QString corner = worldText(mapping.xAt(0), mapping.yAt(kPicture.height() - 1));
    QVERIFY2(tip.startsWith(corner), qPrintable(tip + QStringLiteral(", expected ") + corner));

    // The panel tells the prior and resolution in use, as the renderer takes them.
    QVERIFY(zoomLine(*form)->isVisible());
    const QString line = form->settings().zoom().text();
    for (const double v :
         {expected.p1Inf, expected.p1Sup, expected.p2Inf, expected.p2Sup, resolution}) {
      QVERIFY2(line.contains(text(v)), qPrintable(line));
    }

    const QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("rendered.png"));
    const renderrun::Outcome run = renderrun::runRender(
        rendererOptions(zoomed, problemFile)
        << QStringLiteral("--output") << png << QStringLiteral("--summary") << QStringLiteral("-"));
    QVERIFY2(run.status == 0, run.err.c_str());
    const std::optional<BoxBounds> summarised = summaryPrior(run.out);
    QVERIFY2(summarised && *summarised == expected, run.out.c_str());
    const QString difference = describeDifference(form->picture(), QImage(png));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    const QString saved = dir.filePath(QStringLiteral("saved.svg"));
    const QString error = messageOf(form->saveRun(saved, true));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString figure = dir.filePath(QStringLiteral("figure.svg"));
    const renderrun::Outcome framed =
        renderrun::runRender(rendererOptions(zoomed, problemFile)
                             << QStringLiteral("--figure") << QStringLiteral("--output") << figure);
    QVERIFY2(framed.status == 0, framed.err.c_str());
    QVERIFY(contents(saved) == contents(figure));

    // Into the zoomed picture, with the controls back: its frame is the
    // zoomed prior, and the run hides them as every run does.
    clickFreeArea(*form);
    QVERIFY(describeControls(*form, true).isEmpty());
    drag(*form, QPoint(100, 100), QPoint(580, 340));
    QVERIFY2(describeControls(*form, false).isEmpty(), qPrintable(describeControls(*form, false)));
    const BoxBounds twice = worldBetween(expected, QPoint(100, 100), QPoint(580, 340));
    QVERIFY2(form->lastRun()->prior == twice,
             qPrintable(describe(form->lastRun()->prior) + QStringLiteral(", expected ") +
                        describe(twice)));
    QVERIFY(form->lastRun()->resolution <= resolution);
  }

  // A run at the depth bound (20 along p1 at 0.0002) zoomed to a little over
  // half of p1: 0.0002 scaled, 0.000103, comes to 0.0001 in two digits, too
  // fine for the zoomed prior. The zoom keeps the shown run's resolution,
  // and the renderer takes the run.
  void zoomAtTheDepthBoundKeepsTheResolution() {
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"model": "p1 + p2*t", "prior": {"p1": [0, 20], "p2": [0, 1]},
      "measurements": [[1, 5, 6], [2, 5.5, 6.5]], "resolution": 0.0002})");
    file.close();
    ShownForm form;
    form->openProblem(path);
    runView(*form, View::Parameters, QStringLiteral("0"));
    QVERIFY(form.errors().messages().isEmpty());
    drag(*form, QPoint(100, 100), QPoint(450, 200));
    QVERIFY2(form.errors().messages().isEmpty(), qPrintable(form.errors().messages().join('\n')));
    const RunRequest zoomed = *form->lastRun();
    QVERIFY(zoomed.prior.p1Sup - zoomed.prior.p1Inf > 10);
    QCOMPARE(zoomed.resolution, 0.0002);
    const BoxBounds& p = zoomed.prior;
    const renderrun::Outcome run =
        renderrun::runRender({QStringLiteral("--problem"), path, QStringLiteral("--prior"),
                              QStringLiteral("%1:%2,%3:%4")
                                  .arg(text(p.p1Inf), text(p.p1Sup), text(p.p2Inf), text(p.p2Sup)),
                              QStringLiteral("--resolution"), text(zoomed.resolution),
                              QStringLiteral("--summary"), dir.filePath(QStringLiteral("s.json"))});
    QVERIFY2(run.status == 0, run.err.c_str());
  }

  // A press and a release closer than the drag distance, wherever the
  // pointer went between them, is the click that brings the controls back.
  void shortPressStillClicks_data() {
    QTest::addColumn<QPoint>("to");
    QTest::newRow("in place") << QPoint(300, 200);
    QTest::newRow("just short of a drag")
        << QPoint(300 + QApplication::startDragDistance() - 1, 200);
    QTest::newRow("diagonally short") << QPoint(300 + QApplication::startDragDistance() / 2 - 1,
                                                200 + QApplication::startDragDistance() / 2);
  }
  void shortPressStillClicks() {
    QFETCH(QPoint, to);
    ShownForm form;
    runView(*form, View::Parameters, QStringLiteral("2"));
    const QImage before = form->picture();
    QTest::mousePress(&*form, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseMove(&*form, QPoint(500, 400));
    QTest::mouseMove(&*form, to);
    QTest::mouseRelease(&*form, Qt::LeftButton, {}, to);
    QVERIFY2(describeControls(*form, true).isEmpty(), qPrintable(describeControls(*form, true)));
    QVERIFY(form->lastRun()->prior == kPrior);
    QVERIFY(!bandOf(*form)->isVisible());
    const QString difference = describeDifference(form->picture(), before);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  // Drags that zoom nothing: a thin one on the parameter picture does
  // nothing; one on the data view, before any run, or begun beside the
  // picture is the click it always was; one begun on the panel reaches no
  // picture.
  void dragsThatDoNotZoom_data() {
    QTest::addColumn<QString>("before");  // "", "parameters", "data", "grown"
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<bool>("onPanel");
    QTest::addColumn<bool>("controlsAfter");
    QTest::newRow("along a row") << "parameters" << QPoint(100, 200) << QPoint(500, 200) << false
                                 << false;
    QTest::newRow("along a column, out at the bottom")
        << "parameters" << QPoint(300, 100) << QPoint(300, 600) << false << false;
    QTest::newRow("on the data view")
        << "data" << QPoint(100, 100) << QPoint(400, 300) << false << true;
    QTest::newRow("before any run") << "" << QPoint(20, 100) << QPoint(400, 300) << false << true;
    QTest::newRow("begun right of a grown window's picture")
        << "grown" << QPoint(720, 300) << QPoint(400, 200) << false << true;
    QTest::newRow("begun on the panel")
        << "parameters" << QPoint(50, 420) << QPoint(200, 200) << true << false;
  }
  void dragsThatDoNotZoom() {
    QFETCH(QString, before);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(bool, onPanel);
    QFETCH(bool, controlsAfter);
    ShownForm form;
    if (onPanel) {
      form->toggleSettings();
    }
    if (!before.isEmpty()) {
      runView(*form, before == "data" ? View::Data : View::Parameters, QStringLiteral("2"));
    }
    if (before == "grown") {
      form->resize(800, 500);
      QTRY_COMPARE(form->ClientWidth(), 800);
    }
    const std::optional<RunRequest> shown = form->lastRun();
    const QImage picture = form->picture();
    if (onPanel) {
      QTest::mousePress(&form->settings(), Qt::LeftButton, {}, from);
      QTest::mouseMove(&*form, to);
      QTest::mouseRelease(&*form, Qt::LeftButton, {}, to);
    } else {
      drag(*form, from, to);
    }
    QVERIFY2(describeControls(*form, controlsAfter).isEmpty(),
             qPrintable(describeControls(*form, controlsAfter)));
    QCOMPARE(form->lastRun().has_value(), shown.has_value());
    if (shown) {
      QVERIFY(form->lastRun()->prior == shown->prior);
      QCOMPARE(form->lastRun()->view, shown->view);
    }
    const QString difference = describeDifference(form->picture(), picture);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY(form.errors().messages().isEmpty());
  }

  // The band shows the rectangle while the button is down, over the window
  // but never in its picture, and goes with the release.
  void rubberBandFollowsTheDrag() {
    ShownForm form;
    runView(*form, View::Parameters, QStringLiteral("2"));
    const QImage before = form->picture();
    QRubberBand* band = bandOf(*form);
    QVERIFY(band != nullptr);
    QVERIFY(!band->isVisible());
    QTest::mousePress(&*form, Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseMove(&*form, QPoint(200, 100));
    QVERIFY(band->isVisible());
    QCOMPARE(band->geometry(), QRect(QPoint(200, 100), QPoint(400, 300)));
    // Clamped to the picture.
    QTest::mouseMove(&*form, QPoint(-50, 500));
    QCOMPARE(band->geometry(), QRect(QPoint(0, 300), QPoint(400, 440)));
    const QString difference = describeDifference(form->picture(), before);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Back near the press: no band, as the release there is a click.
    QTest::mouseMove(&*form, QPoint(401, 300));
    QVERIFY(!band->isVisible());
    QTest::mouseMove(&*form, QPoint(500, 400));
    QVERIFY(band->isVisible());
    QTest::mouseRelease(&*form, Qt::LeftButton, {}, QPoint(500, 400));
    QVERIFY(!band->isVisible());
    QVERIFY(form->lastRun()->prior != kPrior);
  }

  // Escape while the button is down, after a drag or before one: the band
  // goes and stays gone, and the release neither zooms nor clicks; the
  // next drag zooms again.
  void escapeCancelsThePress_data() {
    QTest::addColumn<QPoint>("to");  // where the pointer is when Escape comes
    QTest::newRow("dragging") << QPoint(500, 400);
    QTest::newRow("pressed in place") << QPoint(300, 200);
  }
  void escapeCancelsThePress() {
    QFETCH(QPoint, to);
    ShownForm form;
    runView(*form, View::Parameters, QStringLiteral("2"));
    const QImage before = form->picture();
    QRubberBand* band = bandOf(*form);
    QTest::mousePress(&*form, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseMove(&*form, to);
    QTest::keyClick(&*form, Qt::Key_Escape);
    QVERIFY(!band->isVisible());
    QTest::mouseMove(&*form, QPoint(550, 420));
    QVERIFY(!band->isVisible());
    QTest::mouseRelease(&*form, Qt::LeftButton, {}, to);
    QVERIFY2(describeControls(*form, false).isEmpty(), qPrintable(describeControls(*form, false)));
    QVERIFY(form->lastRun()->prior == kPrior);
    const QString difference = describeDifference(form->picture(), before);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    drag(*form, QPoint(100, 100), QPoint(300, 250));
    QVERIFY(form->lastRun()->prior != kPrior);
  }

  // A problem opened while the button is down forgets the picture the
  // press started on: the release zooms into nothing and runs nothing.
  void aDragOverAForgottenPictureZoomsNothing() {
    ShownForm form;
    runView(*form, View::Parameters, QStringLiteral("2"));
    QTest::mousePress(&*form, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(&*form, QPoint(300, 250));
    form->openProblem(QStringLiteral(SIVIA_EXAMPLES_DIR "/line.json"));
    QVERIFY(!form->lastRun().has_value());
    QTest::mouseRelease(&*form, Qt::LeftButton, {}, QPoint(300, 250));
    QVERIFY(!form->lastRun().has_value());
    QVERIFY(form.errors().messages().isEmpty());
  }

  // From a zoomed picture, "Parameters", the key from any control and the
  // panel's button run the whole prior again: the plain run's picture.
  void backToTheWholePrior_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("problemFile");
    QTest::newRow("Parameters") << "Parameters" << false;
    QTest::newRow("the key, the window focused") << "key" << false;
    QTest::newRow("the key, Edit1 focused") << "key in Edit1" << false;
    QTest::newRow("the key, the resolution focused") << "key in Resolution" << true;
    QTest::newRow("the panel's button") << "button" << false;
    QTest::newRow("the panel's button, problem file") << "button" << true;
  }
  void backToTheWholePrior() {
    QFETCH(QString, way);
    QFETCH(bool, problemFile);
    ShownForm form;
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&*form));
    if (problemFile) {
      form->openProblem(kLine);
    } else {
      form->toggleSettings();
    }
    runView(*form, View::Parameters, QStringLiteral("2"));
    const RunRequest whole = *form->lastRun();
    const QImage wholePicture = form->picture();
    drag(*form, QPoint(100, 100), QPoint(300, 250));
    QVERIFY(form->lastRun()->prior != whole.prior);
    QVERIFY(!describeDifference(form->picture(), wholePicture).isEmpty());
    if (way == "Parameters") {
      clickFreeArea(*form);
      QTest::mouseClick(form->Parameters, Qt::LeftButton);
    } else if (way == "button") {
      QTest::mouseClick(form->settings().zoom().wholePrior(), Qt::LeftButton);
    } else {
      QWidget* focused = &*form;
      if (way == "key in Edit1") {
        clickFreeArea(*form);
        focused = form->Edit1;
      } else if (way == "key in Resolution") {
        focused = form->settings().resolution();
      }
      focused->setFocus(Qt::OtherFocusReason);
      QTRY_VERIFY(focused->hasFocus());
      QTest::keyClick(focused, kWholePriorKey);
    }
    QVERIFY(form->lastRun()->prior == whole.prior);
    QCOMPARE(form->lastRun()->resolution, whole.resolution);
    const QString difference = describeDifference(form->picture(), wholePicture);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY(!zoomLine(*form)->isVisible());
    QVERIFY(form.errors().messages().isEmpty());
  }

  // The start key on a zoomed picture steps the zoomed run: after k tests
  // the renderer's picture of that prior stopped after k, at its end the
  // zoomed picture.
  void steppingTheZoomedRun() {
    ShownForm form;
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&*form));
    runView(*form, View::Parameters, QStringLiteral("2"));
    drag(*form, QPoint(170, 110), QPoint(339, 220));
    const RunRequest zoomed = *form->lastRun();
    const QImage whole = form->picture();
    QTest::keyClick(&*form, StepKeys::kStart.key());
    QVERIFY(form->stepping().active());
    QVERIFY(form->stepping().request().prior == zoomed.prior);
    QCOMPARE(form->stepping().request().resolution, zoomed.resolution);
    const QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("stopped.png"));
    for (const std::uint64_t k : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{40}}) {
      form->stepping().stepTo(k);
      const renderrun::Outcome run = renderrun::runRender(
          rendererOptions(zoomed, false) << QStringLiteral("--stop-after") << QString::number(k)
                                         << QStringLiteral("--output") << png);
      QVERIFY2(run.status == 0, run.err.c_str());
      const QString difference = describeDifference(form->picture(), QImage(png));
      QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("k = %1: ").arg(k) + difference));
      // A save takes the stopped zoomed run.
      QVERIFY(form->lastRun()->prior == zoomed.prior);
    }
    form->stepping().toEnd();
    const QString atEnd = describeDifference(form->picture(), whole);
    QVERIFY2(atEnd.isEmpty(), qPrintable(atEnd));
  }

  // The key starts no run unless the picture is zoomed.
  void keyWithoutZoomDoesNothing() {
    ShownForm form;
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&*form));
    QTest::keyClick(form->Edit1, kWholePriorKey);
    QVERIFY(!form->lastRun().has_value());
    QVERIFY(describeControls(*form, true).isEmpty());
    runView(*form, View::Data, QStringLiteral("2"));
    const QImage data = form->picture();
    QTest::keyClick(&*form, kWholePriorKey);
    QCOMPARE(form->lastRun()->view, View::Data);
    QVERIFY(describeDifference(form->picture(), data).isEmpty());
  }
};

QTEST_MAIN(FormZoomTest)
#include "FormZoomTest.moc"
