// Stepping through a run in the window: the keys from any control, the
// picture after k steps against the renderer's --stop-after k, the outline
// of the next box, the panel's facts against the run's record, and a new
// run, a problem or closing the window while it plays.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <limits>
#include <optional>

#include "FormTestSupport.h"
#include "app/StepOutline.h"
#include "app/StepPanel.h"
#include "estimator/Verdict.h"
#include "platform/NumberText.h"
#include "platform/RasterCanvas.h"
#include "platform/Surface.h"
#include "plot/Mapping.h"
#include "plot/Repere.h"
#include "support/RenderRun.h"

namespace {

constexpr QSize kPicture(680, 441);

void press(QKeyCombination key) {
  QWidget* target = QApplication::focusWidget();
  QVERIFY2(target != nullptr, "no widget has the focus");
  QTest::keyClick(target, key.key(), key.keyboardModifiers());
}

// A shown window that has the keyboard, so that its shortcuts fire.
void activate(TForm1& form) {
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));
}

// k tests from the start, one key press each.
void stepTo(std::uint64_t k) {
  press(StepKeys::kToStart);
  for (std::uint64_t i = 0; i < k; ++i) {
    press(StepKeys::kForward);
  }
}

QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The renderer's file for the options, stopped after k tests when given;
// empty when it failed.
QByteArray rendered(QStringList options, std::optional<std::uint64_t> k, const QString& path) {
  if (k) {
    options << QStringLiteral("--stop-after") << QString::number(*k);
  }
  options << QStringLiteral("--output") << path;
  const renderrun::Outcome run = renderrun::runRender(options);
  if (run.status != 0) {
    qWarning("sivia-render: %s", run.err.c_str());
    return {};
  }
  return contents(path);
}

QImage renderedPicture(const QStringList& options, std::optional<std::uint64_t> k) {
  const QTemporaryDir dir;
  return QImage::fromData(rendered(options, k, dir.filePath(QStringLiteral("r.png"))))
      .convertToFormat(QImage::Format_RGB32);
}

// The options that give the renderer the window's run.
QStringList optionsOf(TForm1& form, View view) {
  QStringList options{QStringLiteral("--view"),
                      QLatin1StringView(viewKeyword(view)),
                      QStringLiteral("--outliers"),
                      form.Edit1->text(),
                      QStringLiteral("--rounding"),
                      form.settings().rounding()->currentIndex() == 0 ? QStringLiteral("nearest")
                                                                      : QStringLiteral("outward")};
  if (form.settings().rule()->currentIndex() == 1) {
    options << QStringLiteral("--rule") << QStringLiteral("at-most");
  }
  return options;
}

// Starts a stepped run of view with q from the window's buttons' side.
void startStepping(TForm1& form, View view, const QString& q) {
  form.Edit1->setText(q);
  // The start key steps the view last run: a run of that view first.
  runView(form, view, q);
  press(StepKeys::kStart);
  QVERIFY(form.stepping().active());
  QCOMPARE(form.stepping().request().view, view);
}

QString factsText(TForm1& form) {
  return form.settings().steps().facts().text();
}

QString outlineColorAt(const QImage& image, QPoint p) {
  return QColor(image.pixel(p)).name();
}

}  // namespace

class FormStepTest : public QObject {
  Q_OBJECT

 private slots:
  // Nothing steps unless asked: the window at start is the plain one.
  void noSteppingAtStart() {
    ShownForm form;
    QVERIFY(!form->stepping().active());
    QVERIFY(form->settings().isHidden());
    QCOMPARE(form->size(), kPicture);
  }

  // Every key from every control; none of them types into q.
  void keysWorkFromEveryControl_data() {
    QTest::addColumn<QString>("focused");
    QTest::newRow("Edit1") << "Edit1";
    QTest::newRow("Data") << "Data";
    QTest::newRow("Parameters") << "Parameters";
    QTest::newRow("Rule") << "Rule";
    QTest::newRow("Resolution") << "Resolution";
    QTest::newRow("Rounding") << "Rounding";
    QTest::newRow("Speed") << "Speed";
    QTest::newRow("AnimationFrames") << "AnimationFrames";
    QTest::newRow("SaveAnimation") << "SaveAnimation";
    QTest::newRow("the window after a run") << "";
  }
  void keysWorkFromEveryControl() {
    QFETCH(QString, focused);
    ShownForm form;
    activate(*form);
    form->Edit1->setText(QStringLiteral("2"));
    form->toggleSettings();
    if (focused.isEmpty()) {
      runView(*form, View::Data, QStringLiteral("2"));
    }
    auto* control = focused.isEmpty() ? &*form : form->findChild<QWidget*>(focused);
    QVERIFY(control != nullptr);
    const auto focus = [&] {
      if (!control->isVisible()) {
        clickFreeArea(*form);
      }
      control->setFocus(Qt::OtherFocusReason);
      QTRY_VERIFY(control->hasFocus());
    };
    focus();
    press(StepKeys::kStart);
    QVERIFY(form->stepping().active());
    // The view last run, else the parameters.
    QCOMPARE(form->stepping().request().view, focused.isEmpty() ? View::Data : View::Parameters);
    QCOMPARE(form->stepping().testsDone(), std::uint64_t{0});
    const std::uint64_t tests = form->stepping().tests();
    // Play at the end has nothing to play; Back at the start stays there.
    const std::pair<QKeyCombination, std::uint64_t> keys[] = {
        {StepKeys::kForward, 1},   {StepKeys::kForward, 2},  {StepKeys::kBack, 1},
        {StepKeys::kToEnd, tests}, {StepKeys::kPlay, tests}, {StepKeys::kBack, tests - 1},
        {StepKeys::kToStart, 0},   {StepKeys::kBack, 0},
    };
    for (const auto& [key, k] : keys) {
      focus();
      press(key);
      QCOMPARE(form->stepping().testsDone(), k);
      QVERIFY(!form->stepping().playing());
    }
    focus();
    press(StepKeys::kPlay);
    QVERIFY(form->stepping().playing());
    focus();
    press(StepKeys::kPlay);
    QVERIFY(!form->stepping().playing());
    QCOMPARE(form->Edit1->text(), QStringLiteral("2"));
    QVERIFY(form.errors().messages().isEmpty());
  }

  // The start key reads q as the buttons do: a text that is no integer, or
  // a q beyond a problem's measurements, is reported and steps nothing.
  void startKeyRefusesWhatTheButtonsRefuse_data() {
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("q");
    QTest::newRow("not an integer") << QString() << "two";
    QTest::newRow("beyond the line's twelve measurements")
        << QStringLiteral(SIVIA_EXAMPLES_DIR "/line.json") << "13";
  }
  void startKeyRefusesWhatTheButtonsRefuse() {
    QFETCH(QString, problem);
    QFETCH(QString, q);
    ShownForm form;
    activate(*form);
    if (!problem.isEmpty()) {
      form->openProblem(problem);
    }
    form->Edit1->setText(q);
    form->Edit1->setFocus(Qt::OtherFocusReason);
    press(StepKeys::kStart);
    QVERIFY(!form->stepping().active());
    QCOMPARE(form.errors().messages().size(), 1);
    QVERIFY(factsText(*form).contains(QKeySequence(StepKeys::kStart).toString()));
  }

  // Hovering tells only what the picture shows: no box before any is
  // settled, the box under the pointer at the end.
  void tooltipTellsTheBoxesSettledSoFar() {
    ShownForm form;
    activate(*form);
    startStepping(*form, View::Parameters, QStringLiteral("2"));
    const QPoint feasible(300, 380);  // in the feasible set for q = 2
    QString tip = form->tooltipAt(feasible);
    QVERIFY2(tip.startsWith(QStringLiteral("p1 = ")) && !tip.contains(QStringLiteral("box")),
             qPrintable(tip));
    press(StepKeys::kToEnd);
    ShownForm plain;
    runView(*plain, View::Parameters, QStringLiteral("2"));
    tip = form->tooltipAt(feasible);
    QVERIFY2(tip.contains(QStringLiteral("feasible box")), qPrintable(tip));
    QCOMPARE(tip, plain->tooltipAt(feasible));
  }

  // The picture after k steps is the renderer's run stopped after k tests,
  // for both views and a problem file.
  void pictureAfterKStepsIsTheStoppedRun_data() {
    QTest::addColumn<View>("view");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<int>("k");
    for (const int k : {0, 1, 2, 7, 60, 250, 1000}) {
      QTest::addRow("parameters, k = %d", k) << View::Parameters << QString() << k;
    }
    for (const int k : {0, 1, 3, 30, 150, 400}) {
      QTest::addRow("data, k = %d", k) << View::Data << QString() << k;
    }
    // From the end: a negative k is that many tests before it.
    for (const View view : {View::Parameters, View::Data}) {
      QTest::addRow("%s, 3 tests before the end", viewKeyword(view)) << view << QString() << -3;
      QTest::addRow("line.json, %s, k = 40", viewKeyword(view))
          << view << QStringLiteral(SIVIA_EXAMPLES_DIR "/line.json") << 40;
    }
  }
  void pictureAfterKStepsIsTheStoppedRun() {
    QFETCH(View, view);
    QFETCH(QString, problem);
    QFETCH(int, k);
    ShownForm form;
    activate(*form);
    QStringList options;
    if (!problem.isEmpty()) {
      form->openProblem(problem);
      options << QStringLiteral("--problem") << problem;
    }
    startStepping(*form, view, QStringLiteral("2"));
    options << optionsOf(*form, view);
    std::uint64_t done = static_cast<std::uint64_t>(k);
    if (k < 0) {
      press(StepKeys::kToEnd);
      for (int i = 0; i < -k; ++i) {
        press(StepKeys::kBack);
      }
      done = form->stepping().tests() - static_cast<std::uint64_t>(-k);
    } else {
      stepTo(done);
    }
    QCOMPARE(form->stepping().testsDone(), done);
    const QImage expected = renderedPicture(options, done);
    QVERIFY(!expected.isNull());
    const QString difference = describeDifference(form->picture(), expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY(form.errors().messages().isEmpty());
  }

  // One test forward and back again is the same picture and the same facts.
  void forwardThenBackReturns_data() {
    QTest::addColumn<View>("view");
    QTest::newRow("parameters") << View::Parameters;
    QTest::newRow("data") << View::Data;
  }
  void forwardThenBackReturns() {
    QFETCH(View, view);
    ShownForm form;
    activate(*form);
    startStepping(*form, view, QStringLiteral("2"));
    // Before the first box is painted, and 60 tests on after several are.
    stepTo(90);
    const QImage before = form->picture();
    const QString facts = factsText(*form);
    constexpr int kThere = 60;
    for (int i = 0; i < kThere; ++i) {
      press(StepKeys::kForward);
    }
    QVERIFY(!describeDifference(form->picture(), before).isEmpty());
    for (int i = 0; i < kThere; ++i) {
      press(StepKeys::kBack);
    }
    const QString difference = describeDifference(form->picture(), before);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(factsText(*form), facts);
  }

  // The end of the stepping is the plain run's picture, with no outline.
  void endIsTheNormalPicture_data() {
    QTest::addColumn<View>("view");
    QTest::addColumn<int>("q");
    QTest::newRow("parameters, q = 2") << View::Parameters << 2;
    QTest::newRow("parameters, q = 0: the prior at once") << View::Parameters << 0;
    QTest::newRow("data, q = 2") << View::Data << 2;
  }
  void endIsTheNormalPicture() {
    QFETCH(View, view);
    QFETCH(int, q);
    ShownForm form;
    activate(*form);
    startStepping(*form, view, QString::number(q));
    press(StepKeys::kToEnd);
    QCOMPARE(form->stepping().testsDone(), form->stepping().tests());
    const QImage expected = referencePicture(view, q, kPicture);
    QString difference = describeDifference(form->picture(), expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    const QImage shown = form->grab(QRect(QPoint(0, 0), kPicture)).toImage();
    difference = describeDifference(shown.convertToFormat(QImage::Format_RGB32), expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY(factsText(*form).contains(QStringLiteral("the whole run")));
  }

  // Played at the top speed, the run goes to its end by itself and stops
  // there, on the plain run's picture.
  void playingRunsToTheEnd() {
    ShownForm form;
    activate(*form);
    // 467 tests: the whole run in a second.
    form->settings().resolution()->setValue(0.1);
    startStepping(*form, View::Parameters, QStringLiteral("2"));
    form->settings().steps().speed()->setValue(kSpeedPositions);
    press(StepKeys::kPlay);
    QVERIFY(form->stepping().playing());
    QTRY_VERIFY_WITH_TIMEOUT(!form->stepping().playing(), 10000);
    QCOMPARE(form->stepping().testsDone(), form->stepping().tests());
    ShownForm plain;
    plain->settings().resolution()->setValue(0.1);
    runView(*plain, View::Parameters, QStringLiteral("2"));
    const QString difference = describeDifference(form->picture(), plain->picture());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  // Playing from the middle goes on from there; a step key while playing
  // pauses where it leads.
  void playingFromWhereItStands_data() {
    QTest::addColumn<int>("key");  // pressed while playing, combined; 0: none
    QTest::newRow("playing from test 100") << 0;
    QTest::newRow("a step forward pauses") << StepKeys::kForward.toCombined();
    QTest::newRow("a step back pauses") << StepKeys::kBack.toCombined();
    QTest::newRow("to the start pauses") << StepKeys::kToStart.toCombined();
  }
  void playingFromWhereItStands() {
    QFETCH(int, key);
    ShownForm form;
    activate(*form);
    startStepping(*form, View::Parameters, QStringLiteral("2"));
    // A few tests a frame.
    form->settings().steps().speed()->setValue(kSpeedPositions / 2);
    constexpr std::uint64_t kFrom = 100;
    stepTo(kFrom);
    press(StepKeys::kPlay);
    QVERIFY(form->stepping().playing());
    if (key == 0) {
      QTRY_VERIFY(form->stepping().testsDone() != kFrom);
      QVERIFY2(form->stepping().testsDone() > kFrom,
               qPrintable(QString::number(form->stepping().testsDone())));
      return;
    }
    press(QKeyCombination::fromCombined(key));
    QVERIFY(!form->stepping().playing());
    const std::uint64_t paused = form->stepping().testsDone();
    QTest::qWait(200);
    QCOMPARE(form->stepping().testsDone(), paused);
  }

  // The next box is outlined over the picture, not in it: its rectangle on
  // the parameters, its predicted interval at each measured time on the data.
  void nextBoxIsOutlined_data() {
    QTest::addColumn<View>("view");
    QTest::addColumn<int>("k");
    QTest::newRow("parameters, the prior") << View::Parameters << 0;
    QTest::newRow("parameters, k = 30") << View::Parameters << 30;
    QTest::newRow("data, k = 30") << View::Data << 30;
  }
  void nextBoxIsOutlined() {
    QFETCH(View, view);
    QFETCH(int, k);
    ShownForm form;
    activate(*form);
    startStepping(*form, view, QStringLiteral("2"));
    stepTo(static_cast<std::uint64_t>(k));
    const std::optional<TestFacts> next = form->stepping().next();
    QVERIFY(next.has_value());
    const std::vector<QRect> outlines = stepOutlines(form->stepping().request(), *next);
    if (next->measurements.empty()) {
      QSKIP("the step history does not give the next box's facts yet");
    }
    QCOMPARE(outlines.size(),
             view == View::Parameters ? std::size_t{1} : next->measurements.size());
    const QImage shown = form->grab(QRect(QPoint(0, 0), kPicture)).toImage();
    const QImage picture = form->picture();
    const QString orange = QColor(kStepOutlineColor).name();
    for (const QRect& r : outlines) {
      for (const QPoint p : {r.topLeft(), r.bottomRight()}) {
        QCOMPARE(outlineColorAt(shown, p), orange);
        QVERIFY(outlineColorAt(picture, p) != orange);
      }
    }
    if (view == View::Parameters && k == 0) {
      // The prior spans the picture's width.
      QCOMPARE(outlines.front().width(), kPicture.width());
    }
  }

  // The outlines through the views' mappings, for facts made by hand: the
  // rectangle that the paving paints for the box, the rows of each
  // prediction at its time, cut to the picture, none for not a number.
  void outlinesFollowTheFrames() {
    RunRequest request = requestFor(View::Parameters, 2);
    TestFacts facts;
    facts.bounds = {1, 3.5, 0.5, 2};
    // Where the paving paints the box.
    QImage image(kPicture, QImage::Format_RGB32);
    image.fill(Qt::white);
    RasterCanvas canvas(std::move(image));
    OffscreenSurface surface(canvas, kPicture.width(), kPicture.height());
    const PlotFrame frame(surface, -2, 8, 0.01, 3);
    frame.drawBox(boxOf(facts.bounds), clBlack, clBlack, bsSolid);
    QRect painted;
    for (int y = 0; y < kPicture.height(); ++y) {
      for (int x = 0; x < kPicture.width(); ++x) {
        if (canvas.image().pixel(x, y) != QColor(Qt::white).rgb()) {
          painted |= QRect(x, y, 1, 1);
        }
      }
    }
    std::vector<QRect> outlines = stepOutlines(request, facts);
    QCOMPARE(outlines.size(), std::size_t{1});
    QCOMPARE(outlines.front(), painted);
    // A box below a pixel still shows.
    facts.bounds = {1, 1.0001, 0.5, 0.5001};
    outlines = stepOutlines(request, facts);
    QCOMPARE(outlines.size(), std::size_t{1});
    QCOMPARE(outlines.front().size(), QSize(7, 7));

    request.view = View::Data;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    facts.measurements = {{1, 0, 0, 1, 3, MeasurementVerdict::Undecided},
                          {2, 0, 0, -inf, inf, MeasurementVerdict::Undecided},
                          {3, 0, 0, nan, 1, MeasurementVerdict::Undecided}};
    outlines = stepOutlines(request, facts);
    // [-1, 8] x [-2, 4] on 680 x 441: t = 1 at column 151, y = 3 and 1 at rows 73.5 and 220.5.
    const FrameMapping m({-1, 8}, {-2, 4}, kPicture.width(), kPicture.height());
    QCOMPARE(outlines.size(), std::size_t{2});
    QCOMPARE(outlines[0].center().x(), m.columnPixel(1));
    QCOMPARE(outlines[0].top(), static_cast<int>(m.row(3)));
    QCOMPARE(outlines[0].bottom(), static_cast<int>(m.row(1)));
    QCOMPARE(outlines[1].top(), 0);
    QCOMPARE(outlines[1].bottom(), kPicture.height() - 1);
  }

  // What the panel says of chosen boxes is what the run recorded: the
  // counts so far, the box that the next test decides and its verdict, and
  // counts that agree with the measurements' verdicts listed and the rule.
  void panelTellsTheRecordsBox_data() {
    QTest::addColumn<View>("view");
    QTest::addColumn<int>("q");
    QTest::addColumn<int>("rule");
    QTest::addColumn<QList<int>>("ks");
    QTest::newRow("parameters, exactly 2") << View::Parameters << 2 << 0 << QList<int>{0, 1, 9, 40};
    QTest::newRow("data, at most 1") << View::Data << 1 << 1 << QList<int>{0, 5, 33};
  }
  void panelTellsTheRecordsBox() {
    QFETCH(View, view);
    QFETCH(int, q);
    QFETCH(int, rule);
    QFETCH(QList<int>, ks);
    ShownForm form;
    activate(*form);
    form->settings().rule()->setCurrentIndex(rule);
    startStepping(*form, view, QString::number(q));
    // The record and the index of the same run, from the estimator alone.
    RunRecord record;
    StepIndex index;
    {
      RunRequest request = form->stepping().request();
      QImage image(kPicture, QImage::Format_RGB32);
      RasterCanvas canvas(std::move(image));
      OffscreenSurface surface(canvas, kPicture.width(), kPicture.height());
      runView(surface, request, indexingInto(record, index));
    }
    QCOMPARE(form->stepping().tests(), index.tests());
    for (const int k : ks) {
      stepTo(static_cast<std::uint64_t>(k));
      const QString text = factsText(*form);
      const auto i = static_cast<std::size_t>(k);
      QVERIFY2(text.startsWith(QStringLiteral("Tests done: %1 of %2\nBoxes settled: %3\n")
                                   .arg(k)
                                   .arg(index.tests())
                                   .arg(index.boxesBefore[i])),
               qPrintable(text));
      const std::optional<TestFacts> next = form->stepping().next();
      if (next->measurements.empty()) {
        QSKIP("the step history does not give the next box's facts yet");
      }
      // A test that decided its box left its bounds and verdict in the record.
      const bool decides =
          index.decisionsBefore[i] <
          (i + 1 < index.tests() ? index.decisionsBefore[i + 1] : record.decisions.size());
      const QString verdict = text.section(QStringLiteral("Verdict: "), 1).section(u'\n', 0, 0);
      if (decides) {
        const Decision& d = record.decisions[index.decisionsBefore[i]];
        const auto exact = [](double v) { return QString::fromStdString(numberText(v)); };
        QVERIFY2(
            text.contains(
                QStringLiteral("p1 in [%1, %2]").arg(exact(d.bounds.p1Inf), exact(d.bounds.p1Sup))),
            qPrintable(text));
        QVERIFY2(
            text.contains(
                QStringLiteral("p2 in [%1, %2]").arg(exact(d.bounds.p2Inf), exact(d.bounds.p2Sup))),
            qPrintable(text));
        QCOMPARE(verdict,
                 d.verdict == TriTrue ? QStringLiteral("feasible") : QStringLiteral("infeasible"));
      } else {
        QCOMPARE(verdict, QStringLiteral("undecided: bisected"));
      }
      // The counts are those of the verdicts listed, and the rule gives the verdict.
      const int inside = static_cast<int>(text.count(QStringLiteral(" inside\n")));
      const int outside = static_cast<int>(text.count(QStringLiteral(" outside\n")));
      const int n = static_cast<int>(next->measurements.size());
      QVERIFY2(
          text.contains(
              QStringLiteral("Inside: %1 certainly, %2 possibly\n").arg(inside).arg(n - outside)),
          qPrintable(text));
      QVERIFY2(text.contains(QStringLiteral("Required inside: %1 %2 (q = %3 of %4)\n")
                                 .arg(rule == 0 ? "exactly" : "at least")
                                 .arg(n - q)
                                 .arg(q)
                                 .arg(n)),
               qPrintable(text));
      const TriBool follows = countVerdict(inside, n - outside, n - q,
                                           rule == 0 ? Counting::Exactly : Counting::AtMost);
      QCOMPARE(follows == TriTrue, verdict == QStringLiteral("feasible"));
      QCOMPARE(follows == TriFalse, verdict == QStringLiteral("infeasible"));
    }
  }

  // Ctrl+S while stepping writes the run stopped where it stands: the
  // renderer's --stop-after file, plain PNG and figure alike.
  void saveWritesTheStoppedRun_data() {
    QTest::addColumn<View>("view");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("figure");
    QTest::newRow("parameters, plain PNG") << View::Parameters << "s.png" << false;
    QTest::newRow("parameters, figure SVG") << View::Parameters << "s.svg" << true;
    QTest::newRow("data, plain SVG") << View::Data << "s.svg" << false;
  }
  void saveWritesTheStoppedRun() {
    QFETCH(View, view);
    QFETCH(QString, name);
    QFETCH(bool, figure);
    ShownForm form;
    activate(*form);
    startStepping(*form, view, QStringLiteral("2"));
    stepTo(12);
    const QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved-") + name);
    QCOMPARE(messageOf(form->saveRun(saved, figure)), QString());
    QStringList options = optionsOf(*form, view);
    if (figure) {
      options << QStringLiteral("--figure");
    }
    const QByteArray expected = rendered(options, 12, dir.filePath(name));
    QVERIFY(!expected.isEmpty());
    QVERIFY(contents(saved) == expected);
    if (!figure && name.endsWith(QStringLiteral(".png"))) {
      const QString picture = dir.filePath(QStringLiteral("picture.png"));
      QCOMPARE(messageOf(form->savePicture(picture)), QString());
      QVERIFY(contents(picture) == expected);
    }
  }

  // The animation is of the whole run, whatever step is shown.
  void animationIsTheWholeRun() {
    ShownForm form;
    activate(*form);
    const QTemporaryDir dir;
    runView(*form, View::Parameters, QStringLiteral("2"));
    const QString plain = dir.filePath(QStringLiteral("plain.gif"));
    QCOMPARE(messageOf(form->saveAnimation(plain, false, 20)), QString());
    press(StepKeys::kStart);
    stepTo(300);
    const QString stepped = dir.filePath(QStringLiteral("stepped.gif"));
    QCOMPARE(messageOf(form->saveAnimation(stepped, false, 20)), QString());
    QVERIFY(!contents(plain).isEmpty());
    QVERIFY(contents(stepped) == contents(plain));
  }

  // A run, a problem or closing the window while playing leaves nothing of
  // the stepped run: the timer is stopped, the picture is the new run's.
  void playingEndsCleanly_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("a run") << "run";
    QTest::newRow("a problem") << "problem";
    QTest::newRow("back to the built-in problem") << "built-in";
    QTest::newRow("a zoom") << "zoom";
    QTest::newRow("closing") << "close";
  }
  void playingEndsCleanly() {
    QFETCH(QString, what);
    std::optional<ShownForm> form(std::in_place);
    activate(**form);
    // A drag zooms into the parameter view only.
    const bool zoom = what == QStringLiteral("zoom");
    startStepping(**form, zoom ? View::Parameters : View::Data, QStringLiteral("2"));
    (*form)->settings().steps().speed()->setValue(kSpeedPositions);
    press(StepKeys::kPlay);
    QVERIFY((*form)->stepping().playing());
    QTRY_VERIFY((*form)->stepping().testsDone() > 0);
    if (what == QStringLiteral("close")) {
      (*form)->close();
      form.reset();
      QTest::qWait(100);
      return;
    }
    if (what == QStringLiteral("run")) {
      runView(**form, View::Parameters, QStringLiteral("2"));
    } else if (what == QStringLiteral("built-in")) {
      (*form)->openBuiltInProblem();
    } else if (zoom) {
      const QPoint from(200, 100);
      const QPoint to(400, 300);
      QTest::mousePress(&**form, Qt::LeftButton, {}, from);
      QTest::mouseMove(&**form, (from + to) / 2);
      QTest::mouseMove(&**form, to);
      QTest::mouseRelease(&**form, Qt::LeftButton, {}, to);
      QVERIFY((*form)->lastRun()->prior != kPrior);
      QVERIFY(!(*form)->lastRun()->stopAfter.has_value());
    } else {
      (*form)->openProblem(QStringLiteral(SIVIA_EXAMPLES_DIR "/line.json"));
    }
    QVERIFY(!(*form)->stepping().active());
    QVERIFY(!(*form)->stepping().playing());
    const QImage after = (*form)->picture();
    QTest::qWait(100);
    QString difference = describeDifference((*form)->picture(), after);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    if (what == QStringLiteral("run")) {
      difference = describeDifference(after, referencePicture(View::Parameters, 2, kPicture));
      QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    QVERIFY(factsText(**form).contains(QKeySequence(StepKeys::kStart).toString()));
  }

  // Every line of the panel's facts fits its column, with no scroll bar
  // across: the counts of a long run, a box's bounds and predictions.
  void factsFitThePanel_data() {
    QTest::addColumn<View>("view");
    QTest::addColumn<QString>("q");
    QTest::addColumn<bool>("nearTheEnd");  // Shift+F8 then F7, else a few steps in
    QTest::newRow("parameters, one test before the end") << View::Parameters << "0" << true;
    QTest::newRow("parameters, q = 2, a few steps in") << View::Parameters << "2" << false;
    QTest::newRow("data, q = 2, one test before the end") << View::Data << "2" << true;
  }
  void factsFitThePanel() {
    QFETCH(View, view);
    QFETCH(QString, q);
    QFETCH(bool, nearTheEnd);
    ShownForm form;
    activate(*form);
    startStepping(*form, view, q);
    if (nearTheEnd) {
      press(StepKeys::kToEnd);
      press(StepKeys::kBack);
    } else {
      stepTo(7);
    }
    const QLabel& facts = form->settings().steps().facts();
    auto* area = form->settings().steps().findChild<QScrollArea*>();
    QVERIFY(area != nullptr);
    QTRY_VERIFY(facts.isVisible());
    QVERIFY2(!area->horizontalScrollBar()->isVisible(), "a scroll bar across the facts");
    const int room = area->viewport()->width() - 2 * facts.margin();
    for (const QString& line : facts.text().split(u'\n')) {
      QVERIFY2(facts.fontMetrics().horizontalAdvance(line) <= room,
               qPrintable(QStringLiteral("'%1' is cut at %2 pixels").arg(line).arg(room)));
    }
  }

  // The panel's help names the keys and tells why a decided box may show late.
  void helpNamesTheKeys() {
    ShownForm form;
    const QString help =
        form->settings().steps().findChild<QLabel*>(QStringLiteral("StepHelp"))->text();
    for (const QKeyCombination key : {StepKeys::kStart, StepKeys::kPlay, StepKeys::kBack,
                                      StepKeys::kForward, StepKeys::kToStart, StepKeys::kToEnd}) {
      QVERIFY2(help.contains(QKeySequence(key).toString()), qPrintable(help));
    }
    QVERIFY(help.contains(QStringLiteral("painted only later")));
  }

  // The README's picture of a step is the window of today: "Parameters"
  // at q = 2 and resolution 0.1 after 200 tests.
  // SIVIA_WRITE_SCREENSHOT=1 writes it afresh.
  void readmeScreenshotIsCurrent() {
    ShownForm form;
    activate(*form);
    // Coarse enough for the boxes of 200 tests to show.
    form->settings().resolution()->setValue(0.1);
    startStepping(*form, View::Parameters, QStringLiteral("2"));
    stepTo(200);
    form->setFocus(Qt::OtherFocusReason);
    const QString difference = screenshotDifference(*form, QStringLiteral("window-stepping.png"),
                                                    QStringLiteral("FormStepTest"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }
};

QTEST_MAIN(FormStepTest)
#include "FormStepTest.moc"
