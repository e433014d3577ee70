// The settings panel beside the picture: hidden at start, shown and hidden
// by its key from any control, and its settings in the next run.
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "FormTestSupport.h"
#include "platform/RasterCanvas.h"
#include "platform/Surface.h"
#include "render/Render.h"

namespace {

// The size of the picture alone, without the panel. The literal rectangles and points in the tests
// below are worked out from it and must change with it.
constexpr QSize kPicture(680, 441);

QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The renderer's figure of the run; empty on failure.
QByteArray renderedFigure(const QStringList& options, const QString& path) {
  // The caller's options come first and the size, figure switch and path are added here, so a
  // caller passes only what belongs to the run.
  QStringList args{QStringLiteral("sivia-render")};
  args << options << QStringLiteral("--size")
       << QStringLiteral("%1x%2").arg(kPicture.width()).arg(kPicture.height())
       << QStringLiteral("--figure") << QStringLiteral("--output") << path;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = renderMain(args, out, err);
  std::fclose(out);
  std::fclose(err);
  return status == 0 ? contents(path) : QByteArray();
}

// What the scenario code draws for the request over the face colour.
QImage referencePicture(const RunRequest& request) {
  QImage image(kPicture, QImage::Format_RGB32);
  // A new QImage holds undefined pixels, and whatever the run leaves unpainted must show the face
  // colour, as in the window.
  image.fill(toRgb(clBtnFace));
  // The image moves into the canvas, so the result has to be read back through canvas.image().
  RasterCanvas canvas(std::move(image));
  OffscreenSurface surface(canvas, kPicture.width(), kPicture.height());
  // This is the scenario code's runView, which takes a surface and a request, not the test helper
  // that clicks a button of the form.
  runView(surface, request);
  return canvas.image();
}

// The picture's side of the window and the panel beside it, or what is off.
QString describeLayout(TForm1& form, bool panelShown) {
  // The client size leaves the panel out, while the form's size includes it. Comparing both tells
  // a squeezed picture from a window that failed to grow.
  const QSize client(form.ClientWidth(), form.ClientHeight());
  if (client != kPicture) {
    return QStringLiteral("picture %1x%2").arg(client.width()).arg(client.height());
  }
  const QSize expected = panelShown ? kPicture + QSize(SettingsPanel::kWidth, 0) : kPicture;
  if (form.size() != expected) {
    return QStringLiteral("window %1x%2").arg(form.width()).arg(form.height());
  }
  // The message gives the state found, not the one wanted: "hidden" when the panel should have
  // been shown.
  if (form.settings().isVisible() != panelShown) {
    return QStringLiteral("the panel is %1").arg(panelShown ? "hidden" : "shown");
  }
  if (panelShown && form.settings().geometry() != QRect(680, 0, SettingsPanel::kWidth, 441)) {
    return QStringLiteral("the panel is not right of the picture");
  }
  return {};
}

// The key goes to whichever widget has the focus, so the window must be active and hold a focused
// widget before this is called.
void pressToggleKey() {
  QTest::keyClick(QApplication::focusWidget(), SettingsPanel::kToggleKey);
}

}  // namespace

class FormSettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void hiddenAtStart() {
    ShownForm form;
    QVERIFY2(describeLayout(*form, false).isEmpty(), qPrintable(describeLayout(*form, false)));
    // The key is named where the panel is.
    const QString key = QKeySequence(SettingsPanel::kToggleKey).toString();
    QVERIFY(form->settings().toolTip().contains(key));
    QVERIFY(form->settings().findChild<QLabel*>(QStringLiteral("Help"))->text().contains(key));
  }

  // Whichever control has the focus, on either side, in either state.
  void keyTogglesFromEveryControl_data() {
    QTest::addColumn<QString>("focused");
    QTest::addColumn<bool>("afterRun");
    QTest::newRow("Edit1") << "Edit1" << false;
    QTest::newRow("Data") << "Data" << false;
    QTest::newRow("Parameters") << "Parameters" << false;
    // An empty name stands for the form itself. A run hides Edit1, Data and Parameters, so the
    // rows that focus one of these do without it.
    QTest::newRow("the window after a run") << "" << true;
    QTest::newRow("Rule") << "Rule" << false;
    QTest::newRow("Resolution") << "Resolution" << false;
    QTest::newRow("Rounding") << "Rounding" << true;
  }
  void keyTogglesFromEveryControl() {
    QFETCH(QString, focused);
    QFETCH(bool, afterRun);
    ShownForm form;
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&*form));
    if (afterRun) {
      runView(*form, View::Parameters, QStringLiteral("6"));
      QVERIFY(describeControls(*form, false).isEmpty());
    }
    auto* control = focused.isEmpty() ? &*form : form->findChild<QWidget*>(focused);
    QVERIFY(control != nullptr);
    // A control in the hidden panel cannot take the focus, so for such rows the panel is opened
    // first, from whatever has the focus at the start.
    const bool inPanel = form->settings().isAncestorOf(control);
    if (inPanel) {
      pressToggleKey();
      QVERIFY2(describeLayout(*form, true).isEmpty(), qPrintable(describeLayout(*form, true)));
    }
    control->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(control->hasFocus());
    // Two presses pass through both states and end where they began. For Edit1 the panel is shown,
    // then hidden; for Rule, already shown, it is hidden, then shown.
    for (const bool shown : {!inPanel, inPanel}) {
      pressToggleKey();
      QVERIFY2(describeLayout(*form, shown).isEmpty(), qPrintable(describeLayout(*form, shown)));
    }
    // A hidden panel keeps no focus.
    QVERIFY(!form->settings().isAncestorOf(QApplication::focusWidget()));
    QVERIFY(form.errors().messages().isEmpty());
  }

  // The panel's clicks are not the picture's: the controls stay hidden.
  void clickOnThePanelIsNoFormClick() {
    ShownForm form;
    form->toggleSettings();
    runView(*form, View::Data, QStringLiteral("1"));
    // The point is in the panel's own coordinates, so it lies 100 pixels right of the picture's
    // edge.
    QTest::mouseClick(&form->settings(), Qt::LeftButton, {}, QPoint(100, 400));
    QVERIFY(describeControls(*form, false).isEmpty());
    // The same kind of click on the picture does bring the controls back, which shows that the
    // check before it could have failed.
    clickFreeArea(*form);
    QVERIFY(describeControls(*form, true).isEmpty());
  }

  // The run and its picture take the panel's settings; the picture keeps
  // its size beside the panel.
  void settingsChangeTheRun_data() {
    QTest::addColumn<View>("view");
    QTest::addColumn<int>("q");
    QTest::addColumn<int>("rule");  // the combo box's index
    QTest::addColumn<double>("resolution");
    QTest::addColumn<int>("rounding");
    // After q come the rule's index (0 exactly, 1 at most), the resolution and the rounding's
    // index (0 nearest, 1 outward).
    QTest::newRow("at most 6: the whole prior") << View::Parameters << 6 << 1 << 0.005 << 0;
    QTest::newRow("resolution 0.1") << View::Parameters << 2 << 0 << 0.1 << 0;
    QTest::newRow("outward") << View::Parameters << 1 << 0 << 0.02 << 1;
    QTest::newRow("data, at most 1") << View::Data << 1 << 1 << 0.05 << 1;
  }
  void settingsChangeTheRun() {
    QFETCH(View, view);
    QFETCH(int, q);
    QFETCH(int, rule);
    QFETCH(double, resolution);
    QFETCH(int, rounding);
    ShownForm form;
    form->toggleSettings();
    // All three are set before the run, because the picture compared below is the one that this
    // run draws.
    form->settings().rule()->setCurrentIndex(rule);
    form->settings().resolution()->setValue(resolution);
    form->settings().rounding()->setCurrentIndex(rounding);
    runView(*form, view, QString::number(q));
    // The default request is changed in the same three places as the panel. The last row, for
    // example, gives AtMost, 0.05 and Outward.
    RunRequest request = requestFor(view, q);
    request.rule = rule == 0 ? Rule::Exactly : Rule::AtMost;
    request.resolution = resolution;
    request.rounding = rounding == 0 ? Rounding::Nearest : Rounding::Outward;
    const QImage expected = referencePicture(request);
    const QString difference = describeDifference(form->picture(), expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Not the default run's picture.
    QVERIFY(!describeDifference(expected, referencePicture(requestFor(view, q))).isEmpty());
  }

  // The whole prior feasible at once, as the tooltip tells.
  void atMostSixPaintsTheWholePriorFeasible() {
    ShownForm form;
    // The panel is never opened here; its settings count even while it is hidden.
    form->settings().rule()->setCurrentIndex(1);
    runView(*form, View::Parameters, QStringLiteral("6"));
    // The area leaves a margin of 10 pixels on each side of the picture: x runs from 10 to 669 and
    // y from 10 to 430.
    const QString notRed =
        describeNotUniform(form->picture(), QRect(10, 10, 660, 421), toRgb(clRed));
    QVERIFY2(notRed.isEmpty(), qPrintable(notRed));
    const QString tip = form->tooltipAt(QPoint(340, 220));
    QVERIFY2(tip.contains(QStringLiteral("feasible at once")) &&
                 tip.contains(QStringLiteral("at most 6 outliers")),
             qPrintable(tip));
    // The rounding was left alone, so the tooltip must name the default one.
    QVERIFY2(tip.contains(QStringLiteral("round to nearest")), qPrintable(tip));
  }

  void tooltipTellsTheRounding() {
    ShownForm form;
    form->settings().rounding()->setCurrentIndex(1);
    runView(*form, View::Parameters, QStringLiteral("2"));
    const QString tip = form->tooltipAt(QPoint(340, 220));
    QVERIFY2(tip.contains(QStringLiteral("rounded outward")), qPrintable(tip));
  }

  // The saved figure is the renderer's for the same settings, its caption
  // with the lecturer's counts at resolution 0.1.
  void savedFigureShowsTheSettings_data() {
    QTest::addColumn<int>("rule");
    QTest::addColumn<double>("resolution");
    QTest::addColumn<int>("rounding");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("mentions");
    // The options name only what differs from the defaults, so this row also relies on the
    // renderer and the panel sharing the default rule and rounding.
    QTest::newRow("resolution 0.1")
        << 0 << 0.1 << 0 << QStringList{"--resolution", "0.1"}
        << QStringList{"resolution 0.1", "2 feasible, 49 infeasible, 242 boundary"};
    QTest::newRow("at most, outward")
        << 1 << 0.02 << 1
        << QStringList{"--rule", "at-most", "--resolution", "0.02", "--rounding", "outward"}
        << QStringList{"rule: at most q outliers", "resolution 0.02"};
  }
  void savedFigureShowsTheSettings() {
    QFETCH(int, rule);
    QFETCH(double, resolution);
    QFETCH(int, rounding);
    QFETCH(QStringList, options);
    QFETCH(QStringList, mentions);
    ShownForm form;
    form->toggleSettings();
    form->settings().rule()->setCurrentIndex(rule);
    form->settings().resolution()->setValue(resolution);
    form->settings().rounding()->setCurrentIndex(rounding);
    runView(*form, View::Parameters, QStringLiteral("2"));
    const QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved.svg"));
    const QString error = messageOf(form->saveRun(saved, true));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QByteArray figure = contents(saved);
    // An SVG is plain text, so the caption can be looked up in the file's bytes.
    for (const QString& text : mentions) {
      QVERIFY2(figure.contains(text.toUtf8()), qPrintable(text));
    }
    // The options are this test's own copy, so adding to them leaves the row's data alone. The 2
    // must match the text typed for the run.
    options << QStringLiteral("--outliers") << QStringLiteral("2");
    // An empty result from a failed render cannot match, since the figure has just been found to
    // hold the expected texts.
    QVERIFY(figure == renderedFigure(options, dir.filePath(QStringLiteral("rendered.svg"))));
  }

  // The README's picture of the window with its settings is the window of
  // today: a run at resolution 0.02, the controls back, the panel beside.
  // SIVIA_WRITE_SCREENSHOT=1 writes it afresh.
  void readmeScreenshotIsCurrent() {
    ShownForm form;
    form->toggleSettings();
    form->settings().resolution()->setValue(0.02);
    runView(*form, View::Parameters, QStringLiteral("2"));
    clickFreeArea(*form);
    // No text cursor, which blinks.
    form->setFocus(Qt::OtherFocusReason);
    const QString difference = screenshotDifference(*form, QStringLiteral("window-settings.png"),
                                                    QStringLiteral("FormSettingsTest"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }
};

QTEST_MAIN(FormSettingsTest)
#include "FormSettingsTest.moc"
