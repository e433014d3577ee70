// The renderer, the window and the window's --check take the same runs of a
// problem file and refuse the same ones, in the same words.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <string>

#include "FormTestSupport.h"
#include "WindowProcess.h"
#include "app/SettingsPanel.h"
#include "results/Summary.h"
#include "support/RenderRun.h"

namespace {

// The refusal of a run too fine for its prior, after each front-end's prefix.
constexpr const char* kTooFine =
    "resolution 0.0001 too fine for the prior; accepted: at most 100000 resolutions along each "
    "side of the prior";

// A problem file of the model p2 with the one measurement [0.5, 0.6] at t = 1.
QByteArray fileWith(const char* prior, const char* extra = "") {
  // prior goes in as raw JSON, and extra must bring its own leading comma, since it lands between
  // the resolution and the closing brace. The resolution is fixed at 0.0001, so a row reaches or
  // passes the limit on resolutions through the width of its prior alone.
  return QByteArray(R"({"model": "p2", "measurements": [[1, 0.5, 0.6]], "prior": )") + prior +
         ", \"resolution\": 0.0001" + extra + "}";
}

// The same problem with the run's defaults of extra, and no others.
QByteArray fileWithDefaults(const char* extra) {
  // The whole file is one line, and the columns in sameFaultyDefaultsSameWords_data count on its
  // exact text. The text before extra is 86 characters long, so the comma of extra stands at
  // column 87 and its key at 89. Any change of spacing or numbers here shifts every expected
  // column.
  return QByteArray(R"({"model": "p2", "measurements": [[1, 0.5, 0.6]], )"
                    R"("prior": {"p1": [0, 1], "p2": [0, 1]})") +
         extra + "}";
}

// A problem file written to a folder of its own, with room for the outputs.
struct ProblemOnDisk {
  // The outcome is kept in written, as a constructor cannot fail a test; each test verifies it
  // before using path. The file closes when the constructor returns, so the front-ends open a
  // finished file.
  explicit ProblemOnDisk(const QByteArray& json) {
    QFile file(path);
    written = dir.isValid() && file.open(QIODevice::WriteOnly) && file.write(json) == json.size();
  }
  // Outputs named this way land in the temporary folder and go away with it.
  [[nodiscard]] QString beside(const char* name) const {
    return dir.filePath(QLatin1StringView(name));
  }

  // dir must stay declared before path, whose initializer reads it. The folder is deleted with
  // this object, so a test keeps its ProblemOnDisk alive until the last front-end has run.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("p.json"));
  bool written = false;
};

}  // namespace

// Qt Test pairs each slot with the _data slot of the same name and runs it once per row. Every row
// writes its own problem file, then hands it to the renderer and the window, and in most tests to
// --check as well, comparing exact texts so that a wording changed in one front-end alone fails
// here.
class FrontEndsTest : public QObject {
  Q_OBJECT

 private slots:
  // refused: what follows the path in --check's line and the window's
  // message, and the renderer's prefix in its line; empty when all three
  // take the file and run it.
  void sameFilesSameWords_data() {
    // An empty refused marks a row that must be accepted, and only then is checkSays looked at.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QByteArray>("checkSays");  // a part of --check's answer
    // The side p1 is 2e9 wide, which makes 2e13 resolutions of 0.0001, far above 100000.
    QTest::newRow("a prior of 1e9 either side at 0.0001")
        << fileWith(R"({"p1": [-1e9, 1e9], "p2": [0, 1]})") << QString::fromLatin1(kTooFine)
        << QByteArray();
    // The two bounds are neighbouring doubles, yet they lie about 2e292 apart, so even this
    // narrowest of sides is too many resolutions wide. The count has to cope with such sizes and
    // still give the ordinary refusal.
    QTest::newRow("a prior at the largest double")
        << fileWith(R"({"p1": [1.7976931348623155e308, 1.7976931348623157e308], "p2": [0, 1]})")
        << QString::fromLatin1(kTooFine) << QByteArray();
    // The limit itself is accepted: 10 / 0.0001 = 100000 resolutions along p1.
    QTest::newRow("100000 resolutions along a side")
        << fileWith(R"({"p1": [0, 10], "p2": [0, 1]})") << QString()
        << QByteArray("\nprior: [0, 10] x [0, 1]\n");
    // Far from 0 a side one double wide is wider than the resolution: its
    // boxes are boundary, and nothing crashes.
    QTest::newRow("a side of one at 1e12")
        << fileWith(R"({"p1": [1000000000000, 1000000000001], "p2": [0, 1]})") << QString()
        << QByteArray("resolution 0.0001, rounding outward\n");
    // Doubles near 1e15 are 0.125 apart, so this side holds only eight steps, each far wider than
    // the resolution. The bounds must also be printed in full, not as 1e+15, or the two would be
    // hard to tell apart.
    QTest::newRow("a side of one at 1e15")
        << fileWith(R"({"p1": [1e15, 1000000000000001], "p2": [0, 1]})") << QString()
        << QByteArray("prior: [1000000000000000, 1000000000000001] x [0, 1]\n");
    // q may equal the number of measurements, here 1. The expected text stops after the rule,
    // leaving the resolution and rounding to other rows.
    QTest::newRow("q of one measurement")
        << fileWith(R"({"p1": [0, 1], "p2": [0, 1]})", R"(, "outliers": 1, "rule": "at-most")")
        << QString()
        << QByteArray(
               "model: y = p2, 1 measurement\nprior: [0, 1] x [0, 1]\nfirst run: q = 1 "
               "(at-most), ");
  }
  void sameFilesSameWords() {
    QFETCH(QByteArray, json);
    QFETCH(QString, refused);
    QFETCH(QByteArray, checkSays);
    const ProblemOnDisk problem(json);
    QVERIFY(problem.written);
    const QString& path = problem.path;
    const QString summary = problem.beside("s.json");

    const WindowRun check = runWindow({QStringLiteral("--check"), path}, false);
    QVERIFY2(check.finished, check.err.constData());
    const renderrun::Outcome render = renderrun::runRender(
        {QStringLiteral("--problem"), path, QStringLiteral("--summary"), summary});
    ShownForm form;
    form->openProblem(path);
    if (!refused.isEmpty()) {
      // The same words come in three wrappings: --check puts the program name and the path before
      // them, the renderer only its name, and the window only the path, with no newline. Whole
      // texts are compared, so an extra line of output fails too.
      QCOMPARE(check.status, 2);
      QCOMPARE(QString::fromUtf8(check.err), "sivia: " + path + ": " + refused + u'\n');
      QCOMPARE(render.status, 2);
      QCOMPARE(QString::fromStdString(render.err), "sivia-render: " + refused + u'\n');
      QCOMPARE(form.errors().messages(), QStringList{path + ": " + refused});
      // A refused file must not leave a problem loaded in the window.
      QVERIFY(form->problem() == nullptr);
      return;
    }
    QCOMPARE(check.status, 0);
    QCOMPARE(check.err, QByteArray());
    QVERIFY2(check.out.contains(checkSays), check.out.constData());
    QCOMPARE(render.status, 0);
    QVERIFY2(QFile::exists(summary), render.err.c_str());
    QVERIFY(form.errors().messages().isEmpty());
    // Opening the file only loads it; this starts the run, with the outlier count that opening
    // left in Edit1. The errors are therefore checked a second time, for the run itself.
    runView(*form, View::Parameters, form->Edit1->text());
    QVERIFY2(form.errors().messages().isEmpty(), qPrintable(form.errors().messages().join('\n')));
  }

  // A fault of a file's defaults: refused by the reader, in its words,
  // whichever front-end opens the file. The refusal follows "PATH:1:".
  void sameFaultyDefaultsSameWords_data() {
    // Each refused starts with the column, counted from 1, where the faulty value begins. For
    // "rule" the key fills columns 89 to 94, then come the colon and a space, so the value is at
    // 97; "outliers" and "rounding" give 101, "resolution" 103.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("refused");
    QTest::newRow("a rule in words")
        << fileWithDefaults(R"(, "rule": "at most")")
        << "97: rule: unknown rule, the string 'at most'; accepted: \"exactly\" or \"at-most\"";
    QTest::newRow("a rounding unknown")
        << fileWithDefaults(R"(, "rounding": "up")")
        << "101: rounding: unknown rounding, the string 'up'; accepted: \"nearest\" or "
           "\"outward\"";
    QTest::newRow("a rounding that is no string")
        << fileWithDefaults(R"(, "rounding": 1)")
        << "101: rounding: unknown rounding, a number; accepted: \"nearest\" or "
           "\"outward\"";
    QTest::newRow("a resolution too coarse")
        << fileWithDefaults(R"(, "resolution": 20)")
        << "103: resolution: expected a number from 0.0001 to 10, e.g. 0.02; found 20";
    // Just under the lower bound of 0.0001. The value must be quoted as 0.00009, without an
    // exponent.
    QTest::newRow("a resolution too fine")
        << fileWithDefaults(R"(, "resolution": 0.00009)")
        << "103: resolution: expected a number from 0.0001 to 10, e.g. 0.02; found 0.00009";
    // The upper bound comes from the file itself: with one measurement, 2 is the first count
    // refused.
    QTest::newRow("q above the measurements")
        << fileWithDefaults(R"(, "outliers": 2)")
        << "101: outliers: expected a whole number from 0 to 1 (the number of measurements); "
           "found 2";
  }
  void sameFaultyDefaultsSameWords() {
    QFETCH(QByteArray, json);
    QFETCH(QString, refused);
    const ProblemOnDisk problem(json);
    QVERIFY(problem.written);
    const QString& path = problem.path;
    // Here the path and position belong to the refusal, so the renderer prints them too, unlike in
    // sameFilesSameWords.
    const QString line = path + QStringLiteral(":1:") + refused;

    const WindowRun check = runWindow({QStringLiteral("--check"), path}, false);
    QVERIFY2(check.finished, check.err.constData());
    QCOMPARE(check.status, 2);
    QCOMPARE(QString::fromUtf8(check.err), "sivia: " + line + u'\n');
    const renderrun::Outcome render = renderrun::runRender(
        {QStringLiteral("--problem"), path, QStringLiteral("--summary"), problem.beside("s.json")});
    QCOMPARE(render.status, 2);
    QCOMPARE(QString::fromStdString(render.err), "sivia-render: " + line + u'\n');
    ShownForm form;
    form->openProblem(path);
    QCOMPARE(form.errors().messages(), QStringList{line});
    QVERIFY(form->problem() == nullptr);
  }

  // A file's defaults, or their absence: the first run that --check
  // describes, that the renderer runs and that the window sets.
  void sameDefaultsSameRun_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("q");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<double>("resolution");
    QTest::addColumn<QString>("rounding");
    // With no defaults in the file, these are the values that all three front-ends must fall back
    // on.
    QTest::newRow("none: a problem's")
        << fileWithDefaults("") << 0 << "exactly" << 0.005 << "outward";
    QTest::newRow("every one")
        << fileWithDefaults(
               R"(, "outliers": 1, "rule": "at-most", "resolution": 0.25, "rounding": "nearest")")
        << 1 << "at-most" << 0.25 << "nearest";
    // A number inside a string is read as that number; the two settings left out keep their
    // fallbacks.
    QTest::newRow("numbers as strings")
        << fileWithDefaults(R"(, "outliers": "1", "resolution": "0.1")") << 1 << "exactly" << 0.1
        << "outward";
    QTest::newRow("only the rounding")
        << fileWithDefaults(R"(, "rounding": "outward")") << 0 << "exactly" << 0.005 << "outward";
  }
  void sameDefaultsSameRun() {
    QFETCH(QByteArray, json);
    QFETCH(int, q);
    QFETCH(QString, rule);
    QFETCH(double, resolution);
    QFETCH(QString, rounding);
    const ProblemOnDisk problem(json);
    QVERIFY(problem.written);
    const QString& path = problem.path;

    const WindowRun check = runWindow({QStringLiteral("--check"), path}, false);
    QVERIFY2(check.finished, check.err.constData());
    QCOMPARE(check.status, 0);
    // The newlines at both ends pin the whole line. For the row "every one" it reads "first run: q
    // = 1 (at-most), resolution 0.25, rounding nearest".
    const QString firstRun =
        QStringLiteral("\nfirst run: q = %1 (%2), resolution %3, rounding %4\n")
            .arg(q)
            .arg(rule)
            .arg(resolution)
            .arg(rounding);
    QVERIFY2(QString::fromUtf8(check.out).contains(firstRun), check.out.constData());

    const QString summary = problem.beside("s.json");
    // No option overrides the file, so the parameters in the summary can come only from its
    // defaults or the fallbacks.
    const renderrun::Outcome render = renderrun::runRender(
        {QStringLiteral("--problem"), path, QStringLiteral("--summary"), summary});
    QCOMPARE(render.status, 0);
    QFile file(summary);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject parameters =
        QJsonDocument::fromJson(file.readAll()).object().value("parameters").toObject();
    // The fallback of -1 makes a missing key fail; a plain toInt() would give 0 and pass the rows
    // that expect q = 0.
    QCOMPARE(parameters.value("outliers").toInt(-1), q);
    QCOMPARE(parameters.value("rule").toString(), rule);
    QCOMPARE(parameters.value("resolution").toDouble(), resolution);
    // Rounding to nearest goes unsaid in the exports.
    QCOMPARE(parameters.value("rounding").toString(QStringLiteral("nearest")), rounding);

    ShownForm form;
    form->openProblem(path);
    QVERIFY(form.errors().messages().isEmpty());
    QCOMPARE(form->Edit1->text(), QString::number(q));
    SettingsPanel& settings = form->settings();
    // The combo boxes are compared through the enum value in their item data, turned into its
    // name, so the labels shown to the user may change freely.
    QCOMPARE(ruleName(static_cast<Rule>(settings.rule()->currentData().toInt())), rule);
    QCOMPARE(settings.resolution()->value(), resolution);
    QCOMPARE(roundingName(static_cast<Rounding>(settings.rounding()->currentData().toInt())),
             rounding);
  }

  // q typed in the window and --outliers against a problem's measurements.
  void sameOutlierCountsSameWords_data() {
    // The file of this test sets no outlier count, so any refusal comes from the q given by hand.
    QTest::addColumn<QString>("q");
    QTest::addColumn<QString>("refused");
    const QString accepted = QStringLiteral("; accepted: a whole number from 0 to 1");
    QTest::newRow("2 of 1") << "2"
                            << "outlier count 2 out of range for 1 measurement" + accepted;
    QTest::newRow("-1") << "-1"
                        << "outlier count -1 out of range for 1 measurement" + accepted;
    QTest::newRow("1 of 1") << "1" << QString();
  }
  void sameOutlierCountsSameWords() {
    QFETCH(QString, q);
    QFETCH(QString, refused);
    const ProblemOnDisk problem(fileWith(R"({"p1": [0, 1], "p2": [0, 1]})"));
    QVERIFY(problem.written);
    const QString& path = problem.path;
    const renderrun::Outcome render =
        renderrun::runRender({QStringLiteral("--problem"), path, QStringLiteral("--outliers"), q,
                              QStringLiteral("--summary"), problem.beside("s.json")});
    ShownForm form;
    form->openProblem(path);
    QVERIFY(form.errors().messages().isEmpty());
    // q is entered as a user would type it, after the file has opened without errors.
    runView(*form, View::Parameters, q);
    if (refused.isEmpty()) {
      QCOMPARE(render.status, 0);
      QVERIFY(form.errors().messages().isEmpty());
      return;
    }
    // Neither text names the path, as the fault lies in the count and not in the file.
    QCOMPARE(QString::fromStdString(render.err), "sivia-render: " + refused + u'\n');
    QCOMPARE(form.errors().messages(), QStringList{refused});
  }
};

// The form needs a running application object, which this macro's main creates. The .moc include
// below is needed because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(FrontEndsTest)
#include "FrontEndsTest.moc"
