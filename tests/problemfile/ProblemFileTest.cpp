// Problem files: good and bad files as a table of outcomes, the relative
// CSV path, the examples, and the examples paved through the model's test.
#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "interval/Interval.h"
#include "model/Problem.h"
#include "model/Program.h"
#include "model/Verdict.h"
#include "problemfile/ProblemFile.h"
#include "support/CommaLocale.h"

namespace {

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would be found at every position and
// the loop would not end.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

// The folders on the way are created first, so a case can ask for "runs/data.csv" in a folder that
// starts empty. The function returns void because the ASSERT macros leave with a plain return.
void writeFile(const QString& path, const std::string& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  // A failed ASSERT ends this helper alone. The test is marked as failed, but its caller runs on
  // and reads whatever file is there.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write(text.data(), static_cast<qint64>(text.size())),
            static_cast<qint64>(text.size()));
}

// What a file gives, as one text: its parts, or the error.
std::string described(const ProblemFile& f) {
  const Prior& p = f.problem.prior;
  // std::to_string writes six decimals, so a bound of 0 shows as 0.000000 and a resolution of
  // 0.0001 as 0.000100. A difference below the sixth decimal does not show in this text; exactly()
  // below is the bitwise form.
  std::string out = "name '" + f.problem.name + "'; model " + f.problem.model.text + "; prior [" +
                    std::to_string(p.p1Lower) + ", " + std::to_string(p.p1Upper) + "] x [" +
                    std::to_string(p.p2Lower) + ", " + std::to_string(p.p2Upper) + "];";
  // The numbers of a row are shown by their stored text, not by their doubles, so that 1.50 and
  // 1.5, or +0 and 0, count as different outcomes.
  for (const Measurement& m : f.problem.measurements) {
    out += " " + m.t.text + " [" + m.lower.text + ", " + m.upper.text + "]";
  }
  const ProblemDefaults& d = f.defaults;
  // Each default is optional and adds its part when it is set. An expected text without such parts
  // therefore also checks that the reader set no default the file did not give.
  if (d.outliers) {
    out += "; outliers " + std::to_string(*d.outliers);
  }
  if (d.rule) {
    out += std::string("; rule ") + (*d.rule == Counting::AtMost ? "at-most" : "exactly");
  }
  if (d.resolution) {
    out += "; resolution " + std::to_string(*d.resolution);
  }
  if (d.rounding) {
    out += std::string("; rounding ") + roundingName(*d.rounding);
  }
  // The data path is empty when the rows stand in the problem file itself, and then leaves no
  // trace in the text.
  if (!f.dataFile.isEmpty()) {
    out += "; data " + f.dataFile.toStdString();
  }
  return out;
}

// One file and what reading it must give. In the table of good files an empty outcome means that
// the case has to be read without an error, with its text left unchecked.
struct Case {
  const char* name;
  std::string json;
  std::vector<std::pair<const char*, std::string>> beside;  // further files in its folder
  std::string outcome;                                      // "DIR" stands for the folder
};

// Each call works in a temporary folder of its own, removed on return, so no case sees the files
// of another. The fixed file name is why a file without a name key is expected to give the name
// 'problem'.
std::string outcomeOf(const Case& c) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  writeFile(dir.filePath("problem.json"), c.json);
  for (const auto& [name, text] : c.beside) {
    writeFile(dir.filePath(QString::fromUtf8(name)), text);
  }
  const Result<ProblemFile> r = readProblemFile(dir.filePath("problem.json"));
  // Errors and data paths both contain the random folder name, so the replacement covers both
  // branches. The "error: " prefix keeps a refusal apart from a description, which starts with
  // "name '".
  return replaced(r.ok() ? described(r.value()) : "error: " + r.error().message, root, "DIR");
}

// A file of the required keys with one key's value replaced or one key
// added; rest is the text after the prior's value.
std::string with(const std::string& model, const std::string& prior, const std::string& data,
                 const std::string& more = "") {
  // The arguments are pasted in as raw JSON: a string brings its own quotes, so "3" gives a number
  // and "\"t\"" a string. The last argument starts with its own comma. The fixed spacing matters,
  // since the error cases name exact columns.
  return "{\"model\": " + model + ", \"prior\": " + prior + ", \"measurements\": " + data + more +
         "}";
}
// The lengths of these texts fix the expected columns. The model starts at column 11 and takes 11
// characters, the prior starts at 33 and takes 29, the rows start at 80 and take 26. A further key
// then has its quote at 108, and the value of "outliers" stands at 120.
const std::string kModel = "\"p1 + p2*t\"";
// One bad case swaps the text "[0, 1]" inside a whole file, so this spelling with its space must
// stay, and must not turn up in the generated rows, which have no spaces.
const std::string kPrior = "{\"p1\": [0, 1], \"p2\": [-1, 2]}";
const std::string kRows = "[[1, 0, 0.2], [2, 0.3, 2]]";
const std::string kFile = "DIR/problem.json";
// What described gives for the model, prior and rows above with no further key. Cases that add a
// key or a data file append their part to it.
const std::string kParts =
    "name 'problem'; model p1 + p2*t; prior [0.000000, 1.000000] x [-1.000000, 2.000000]; 1 [0, "
    "0.2] 2 [0.3, 2]";
// The same two rows as the inline ones, spelled alike, so that both sources can be compared with
// one expected text.
const std::string kCsv = "t,lower,upper\n1,0,0.2\n2,0.3,2\n";

// The second argument is the rest of a row after its index, closing bracket included: two default
// rows give "[[0,0,1],[1,0,1]]", and zero rows give "[]". The index serves as t, so the rows
// differ.
std::string rowsOf(int n, const std::string& row = ",0,1]") {
  std::string rows = "[";
  for (int k = 0; k < n; ++k) {
    rows += (k ? ",[" : "[") + std::to_string(k) + row;
  }
  return rows + "]";
}

// The measurements before the model and the prior, in rows of five values:
// more values than all the reader looks up.
std::string longRowsFirst(const std::string& more = "") {
  // The rows fill 148891 characters from column 18 on: 38890 digits of the indices, 100000 for the
  // rest of the rows, 9999 commas and 2 brackets. The prior's value then starts at column 148942,
  // and the second bound of p1, 11 characters on, at 148953. A change of the row text or the count
  // moves the columns expected of the long cases.
  return "{\"measurements\": " + rowsOf(10000, ",0,1,2,3]") + ", \"model\": " + kModel +
         ", \"prior\": " + kPrior + more + "}";
}

// Files that must be read, with the full description expected of them. The pair 0.1 and
// 0.10000000000000000001 rounds to one double and is accepted in this order, while the table of
// bad files has it refused the other way round, so the bounds must be compared as decimals and not
// as doubles. The file of 10000 rows has no expected text and sits right at the limit.
const Case kGood[] = {
    {"the required keys, the name from the file's", with(kModel, kPrior, kRows), {}, kParts},
    {"every key",
     "{\"name\": \"A line\", \"model\": \"p1 + p2*t\", \"prior\": {\"p2\": [-1, 2], \"p1\": [0, "
     "1]}, \"measurements\": [[1, 0, 0.2], [2, 0.3, 2]], \"outliers\": 1, \"rule\": "
     "\"at-most\", \"resolution\": 0.02, \"rounding\": \"outward\"}",
     {},
     "name 'A line'; model p1 + p2*t; prior [0.000000, 1.000000] x [-1.000000, 2.000000]; 1 [0, "
     "0.2] 2 [0.3, 2]; outliers 1; rule at-most; resolution 0.020000; rounding outward"},
    {"numbers keep their text as written",
     with(kModel, kPrior, "[[1.50, 1e-3, 0.1], [-0, -0.25E+2, 2.000]]"),
     {},
     "name 'problem'; model p1 + p2*t; prior [0.000000, 1.000000] x [-1.000000, 2.000000]; 1.50 "
     "[1e-3, 0.1] -0 [-0.25E+2, 2.000]"},
    {"numbers as strings, read as a CSV field is",
     with(kModel, "{\"p1\": [\"0\", \"1\"], \"p2\": [-1, \"2\"]}",
          "[[\"1\", \"+0\", \"0.2\"], [2, 0.3, \"2\"]]"),
     {},
     "name 'problem'; model p1 + p2*t; prior [0.000000, 1.000000] x [-1.000000, 2.000000]; 1 [+0, "
     "0.2] 2 [0.3, 2]"},
    {"a key written with an escape",
     "{\"m\\u0065asurements\": [[1, 0, 0.2], [2, 0.3, 2]], " + std::string("\"model\": ") + kModel +
         ", \"prior\": " + kPrior + "}",
     {},
     kParts},
    {"measurements from a CSV file beside it",
     with(kModel, kPrior, "\"data.csv\""),
     {{"data.csv", kCsv}},
     kParts + "; data DIR/data.csv"},
    {"measurements from a CSV file in a subfolder",
     with(kModel, kPrior, "\"runs/data.csv\""),
     {{"runs/data.csv", kCsv}},
     kParts + "; data DIR/runs/data.csv"},
    {"what the scanner must walk with care: a byte order mark, brackets and quotes in strings, "
     "blanks, numbers as 1. and .5, a nested unknown-free order",
     "\xEF\xBB\xBF\r\n{ \"name\" : \"a \\\"],[\\\" b\\\\\" ,\t\"prior\":{\"p2\":[ -1 ,2 "
     "],\"p1\":[0,1.]},\n"
     "\"model\":\"p1 + p2*t\", \"measurements\" :[ [ 1 , .5 , 2E0 ] ]\n}\n",
     {},
     "name 'a \"],[\" b\\'; model p1 + p2*t; prior [0.000000, 1.000000] x [-1.000000, 2.000000]; 1 "
     "[.5, 2E0]"},
    // One escaped quote: the scanner must not take it for the string's end,
    // or the numbers after it lose their text.
    {"a single escaped quote in the name, before the numbers",
     "{\"name\": \"a 5\\\" disk\", \"model\": " + kModel + ", \"prior\": " + kPrior +
         ", \"measurements\": [[1.50, 1e-3, 0.1]]}",
     {},
     "name 'a 5\" disk'; model p1 + p2*t; prior [0.000000, 1.000000] x [-1.000000, 2.000000]; "
     "1.50 [1e-3, 0.1]"},
    {"the finest resolution",
     with(kModel, kPrior, kRows, ", \"resolution\": 0.0001"),
     {},
     kParts + "; resolution 0.000100"},
    {"outliers as a string",
     with(kModel, kPrior, kRows, ", \"outliers\": \"1\""),
     {},
     kParts + "; outliers 1"},
    {"outliers up to n",
     with(kModel, kPrior, kRows, ", \"outliers\": 2"),
     {},
     kParts + "; outliers 2"},
    {"the most measurements", with(kModel, kPrior, rowsOf(10000)), {}, ""},
    {"a CSV file with a byte order mark",
     with(kModel, kPrior, "\"data.csv\""),
     {{"data.csv", "\xEF\xBB\xBF" + kCsv}},
     kParts + "; data DIR/data.csv"},
    {"bounds in order that read as one double",
     with(kModel, kPrior, "[[1, 0.1, 0.10000000000000000001]]"),
     {},
     "name 'problem'; model p1 + p2*t; prior [0.000000, 1.000000] x [-1.000000, 2.000000]; 1 "
     "[0.1, 0.10000000000000000001]"},
};

// Files that must be refused, with the whole message. Lines and columns count from 1, row indices
// from 0. An unknown key is placed at its value, a repeated key at its second occurrence, and a
// missing key has no position. Of "zzz" and "modle" the one first in the file is named, not the
// first by alphabet. After "Höhe über" the fault is at column 30, where a count of bytes would
// give 32. Where long rows and a bad prior or name meet, the rows are not the fault reported.
const Case kBad[] = {
    {"empty",
     "",
     {},
     "error: DIR/problem.json:1:1: JSON syntax error: illegal value; accepted: a JSON object"},
    {"a syntax error on line 3",
     "{\n  \"model\": \"t\",\n  \"prior\" {}\n}",
     {},
     "error: DIR/problem.json:3:12: JSON syntax error: missing name separator; accepted: a "
     "JSON object"},
    {"garbage after the object",
     with(kModel, kPrior, kRows) + "\n x",
     {},
     "error: DIR/problem.json:2:2: JSON syntax error: garbage at the end of the document; "
     "accepted: a JSON object"},
    {"not an object",
     "[1, 2]",
     {},
     "error: DIR/problem.json: expected a JSON object {\"model\": ..., \"prior\": ..., "
     "\"measurements\": ...}; found an array"},
    {"an unknown key",
     with(kModel, kPrior, kRows, ",\n \"zzz\": 2, \"modle\": 1"),
     {},
     "error: DIR/problem.json:2:9: unknown key 'zzz'; accepted: name, model, prior, "
     "measurements, outliers, rule, resolution, rounding"},
    {"an unknown key in the prior",
     with(kModel, "{\"p1\": [0, 1], \"p2\": [0, 1], \"p3\": [0, 1]}", kRows),
     {},
     "error: DIR/problem.json:1:68: prior: unknown key 'p3'; accepted: p1, p2"},
    {"a key twice",
     with(kModel, kPrior, kRows, ", \"model\": \"t\""),
     {},
     "error: DIR/problem.json:1:108: key 'model' given twice; each key is accepted once"},
    {"several keys twice: the first named",
     with(kModel, kPrior, kRows,
          ", \"rule\": \"exactly\", \"model\": \"t\", \"rule\": \"at-most\""),
     {},
     "error: DIR/problem.json:1:127: key 'model' given twice; each key is accepted once"},
    // The column counts characters: each of "Höhe über" is one.
    {"a fault after letters of two bytes",
     "{\"name\": \"H\xC3\xB6he \xC3\xBC"
     "ber\", \"zzz\": 1, \"model\": " +
         kModel + ", \"prior\": " + kPrior + ", \"measurements\": " + kRows + "}",
     {},
     "error: DIR/problem.json:1:30: unknown key 'zzz'; accepted: name, model, prior, "
     "measurements, outliers, rule, resolution, rounding"},
    {"no model",
     "{\"prior\": " + kPrior + ", \"measurements\": " + kRows + "}",
     {},
     "error: DIR/problem.json: missing key 'model'; required: model, prior, measurements "
     "(accepted: name, model, prior, measurements, outliers, rule, resolution, rounding)"},
    {"no prior",
     "{\"model\": " + kModel + ", \"measurements\": " + kRows + "}",
     {},
     "error: DIR/problem.json: missing key 'prior'; required: model, prior, measurements "
     "(accepted: name, model, prior, measurements, outliers, rule, resolution, rounding)"},
    {"no measurements",
     "{\"model\": " + kModel + ", \"prior\": " + kPrior + "}",
     {},
     "error: DIR/problem.json: missing key 'measurements'; required: model, prior, measurements "
     "(accepted: name, model, prior, measurements, outliers, rule, resolution, rounding)"},
    {"a model that is no string",
     with("3", kPrior, kRows),
     {},
     "error: DIR/problem.json:1:11: model: expected the model as a string, as in "
     "\"p1*exp(-p2*t)\"; found a number"},
    {"a model that does not parse",
     with("\"p1 + p3*t\"", kPrior, kRows),
     {},
     "error: DIR/problem.json:1:11: model: column 6: unknown name 'p3'; known names: t, p1, p2, "
     "exp, log, sqrt, sqr, abs, sin, cos"},
    {"a name that is no string",
     with(kModel, kPrior, kRows, ", \"name\": [1]"),
     {},
     "error: DIR/problem.json:1:116: name: expected one line of text of 1 to 200 characters; "
     "found an array"},
    {"a name of two lines",
     with(kModel, kPrior, kRows, ", \"name\": \"a\\nb\""),
     {},
     "error: DIR/problem.json:1:116: name: expected one line of text of 1 to 200 characters; "
     "found the string 'a?b'"},
    {"a prior that is no object",
     with(kModel, "[0, 1, 0, 1]", kRows),
     {},
     "error: DIR/problem.json:1:33: prior: expected an object {\"p1\": [lower, upper], \"p2\": "
     "[lower, upper]}; found an array"},
    {"a prior without p2",
     with(kModel, "{\"p1\": [0, 1]}", kRows),
     {},
     "error: DIR/problem.json:1:33: prior: missing key 'p2'; required: p1 and p2"},
    {"a side of one bound",
     with(kModel, "{\"p1\": [0], \"p2\": [0, 1]}", kRows),
     {},
     "error: DIR/problem.json:1:40: prior.p1: expected an array of two numbers [lower, upper]; "
     "found 1 values"},
    {"a bound that is no number",
     with(kModel, "{\"p1\": [0, 1], \"p2\": [true, 1]}", kRows),
     {},
     "error: DIR/problem.json:1:55: prior.p2[0]: expected a finite decimal number, as in 2, "
     "-0.25 or 1.5e-3; found true"},
    {"a bound in a string that is no number",
     with(kModel, "{\"p1\": [0, \"1,5\"], \"p2\": [0, 1]}", kRows),
     {},
     "error: DIR/problem.json:1:44: prior.p1[1]: expected a finite decimal number, as in 2, "
     "-0.25 or 1.5e-3; found the string '1,5'"},
    {"a side without width",
     with(kModel, "{\"p1\": [1, 1], \"p2\": [0, 1]}", kRows),
     {},
     "error: DIR/problem.json:1:40: prior.p1: lower 1 is not below upper 1; accepted: [lower, "
     "upper] with lower < upper"},
    {"measurements as a number",
     with(kModel, kPrior, "5"),
     {},
     "error: DIR/problem.json:1:80: measurements: expected rows [[t, lower, upper], ...] or the "
     "path of a CSV file; found a number"},
    {"no rows",
     with(kModel, kPrior, "[]"),
     {},
     "error: DIR/problem.json:1:80: measurements: 0 rows; from 1 to 10000 are accepted"},
    {"too many rows",
     with(kModel, kPrior, rowsOf(10001)),
     {},
     "error: DIR/problem.json:1:80: measurements: 10001 rows; from 1 to 10000 are accepted"},
    {"a row of two",
     with(kModel, kPrior, "[[1, 0, 0.2],\n [2, 0.3]]"),
     {},
     "error: DIR/problem.json:2:2: measurements[1]: expected a row [t, lower, upper]; found 2 "
     "values"},
    {"a row of four",
     with(kModel, kPrior, "[[1, 0, 0.2, 3]]"),
     {},
     "error: DIR/problem.json:1:81: measurements[0]: expected a row [t, lower, upper]; found 4 "
     "values"},
    {"a row that is no array",
     with(kModel, kPrior, "[{\"t\": 1}]"),
     {},
     "error: DIR/problem.json:1:81: measurements[0]: expected a row [t, lower, upper]; found an "
     "object"},
    {"a null in a row",
     with(kModel, kPrior, "[[1, null, 0.2]]"),
     {},
     "error: DIR/problem.json:1:85: measurements[0][1]: expected a finite decimal number, as in "
     "2, -0.25 or 1.5e-3; found null"},
    {"lower above upper",
     with(kModel, kPrior, "[[1, 0.3, 0.2]]"),
     {},
     "error: DIR/problem.json:1:81: measurements[0]: lower 0.3 is above upper 0.2; lower <= "
     "upper is required"},
    {"lower above upper, one double",
     with(kModel, kPrior, "[[1, 0.10000000000000000001, 0.1]]"),
     {},
     "error: DIR/problem.json:1:81: measurements[0]: lower 0.10000000000000000001 is above upper "
     "0.1; lower <= upper is required"},
    {"a bound beyond what the data view frames",
     with(kModel, kPrior, "[[1, -1e37, 0.1]]"),
     {},
     "error: DIR/problem.json:1:81: measurements[0]: lower -1e37 is beyond the range of "
     "measurements, -1e36 to 1e36 (what the data view can frame)"},
    // Long rows early in the file leave the prior its line and column, and
    // the rows are refused for their length.
    {"long rows before the prior",
     longRowsFirst(),
     {},
     "error: DIR/problem.json:1:19: measurements[0]: expected a row [t, lower, upper]; found 5 "
     "values"},
    {"long rows before a bad bound",
     replaced(longRowsFirst(), "[0, 1]", "[0, true]"),
     {},
     "error: DIR/problem.json:1:148953: prior.p1[1]: expected a finite decimal number, as in 2, "
     "-0.25 "
     "or 1.5e-3; found true"},
    {"long rows before a bad name",
     longRowsFirst(", \"name\": 7"),
     {},
     "error: DIR/problem.json:1:148981: name: expected one line of text of 1 to 200 characters; "
     "found a number"},
    {"a CSV file that does not exist",
     with(kModel, kPrior, "\"none.csv\""),
     {},
     "error: DIR/problem.json:1:80: measurements: cannot read 'DIR/none.csv': No such file or "
     "directory; accepted: a CSV file, its path relative to the problem file's folder"},
    {"a CSV path that is a folder",
     with(kModel, kPrior, "\"runs\""),
     {{"runs/x.csv", kCsv}},
     "error: DIR/problem.json:1:80: measurements: cannot read 'DIR/runs': a folder; accepted: a "
     "CSV file, its path relative to the problem file's folder"},
    {"a bad CSV file",
     with(kModel, kPrior, "\"data.csv\""),
     {{"data.csv", "t,lower,upper\n1,0,0.2\n2,abc,2\n"}},
     "error: DIR/problem.json:1:80: measurements: 'DIR/data.csv': line 3: lower 'abc' is no "
     "finite decimal number (accepted: as in 2, -0.25 or 1.5e-3)"},
    {"an empty CSV path",
     with(kModel, kPrior, "\"\""),
     {},
     "error: DIR/problem.json:1:80: measurements: expected rows [[t, lower, upper], ...] or the "
     "path of a CSV file; found the string ''"},
    {"more outliers than measurements",
     with(kModel, kPrior, kRows, ", \"outliers\": 3"),
     {},
     "error: DIR/problem.json:1:120: outliers: expected a whole number from 0 to 2 (the number of "
     "measurements); found 3"},
    {"negative outliers",
     with(kModel, kPrior, kRows, ", \"outliers\": -1"),
     {},
     "error: DIR/problem.json:1:120: outliers: expected a whole number from 0 to 2 (the number of "
     "measurements); found -1"},
    {"fractional outliers",
     with(kModel, kPrior, kRows, ", \"outliers\": 1.0"),
     {},
     "error: DIR/problem.json:1:120: outliers: expected a whole number from 0 to 2 (the number of "
     "measurements); found 1.0"},
    {"outliers as a string of no number",
     with(kModel, kPrior, kRows, ", \"outliers\": \"one\""),
     {},
     "error: DIR/problem.json:1:120: outliers: expected a whole number from 0 to 2 (the number of "
     "measurements); found the string 'one'"},
    {"an unknown rule",
     with(kModel, kPrior, kRows, ", \"rule\": \"atmost\""),
     {},
     "error: DIR/problem.json:1:116: rule: unknown rule, the string 'atmost'; accepted: "
     "\"exactly\" or \"at-most\""},
    {"a rule that is no string",
     with(kModel, kPrior, kRows, ", \"rule\": 1"),
     {},
     "error: DIR/problem.json:1:116: rule: unknown rule, a number; accepted: \"exactly\" or "
     "\"at-most\""},
    {"a resolution out of range",
     with(kModel, kPrior, kRows, ", \"resolution\": 20"),
     {},
     "error: DIR/problem.json:1:122: resolution: expected a number from 0.0001 to 10, e.g. 0.02; "
     "found 20"},
    {"a resolution of 0",
     with(kModel, kPrior, kRows, ", \"resolution\": 0e5"),
     {},
     "error: DIR/problem.json:1:122: resolution: expected a number from 0.0001 to 10, e.g. 0.02; "
     "found 0e5"},
    {"a resolution that is no number",
     with(kModel, kPrior, kRows, ", \"resolution\": false"),
     {},
     "error: DIR/problem.json:1:122: resolution: expected a number from 0.0001 to 10, e.g. 0.02; "
     "found false"},
    {"an unknown rounding",
     with(kModel, kPrior, kRows, ", \"rounding\": \"up\""),
     {},
     "error: DIR/problem.json:1:120: rounding: unknown rounding, the string 'up'; accepted: "
     "\"nearest\" or \"outward\""},
};

// The checks are EXPECT, so a failing case does not hide the ones after it; the trace adds the
// case's name to the failure.
TEST(ProblemFile, GoodFiles) {
  for (const Case& c : kGood) {
    SCOPED_TRACE(c.name);
    const std::string got = outcomeOf(c);
    if (c.outcome.empty()) {
      // A backward search that starts at position 0 can match at the very beginning and nowhere
      // else, which makes this a test for the prefix. The word "error" further inside the text
      // would not count.
      EXPECT_EQ(got.rfind("error", 0), std::string::npos) << got;
    } else {
      EXPECT_EQ(got, c.outcome);
    }
  }
}

// The message is compared whole, position and accepted values included, so rewording an error in
// the reader means changing this table. A file that is read by mistake fails here with its
// description shown.
TEST(ProblemFile, BadFiles) {
  for (const Case& c : kBad) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcomeOf(c), c.outcome);
  }
}

// These files are refused before their JSON is looked at, so the messages carry no line or column.
// On success the lambda gives the bare word "read", which no message equals.
TEST(ProblemFile, FilesThatCannotBeRead) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  const auto error = [&](const QString& path) {
    const Result<ProblemFile> r = readProblemFile(path);
    return replaced(r.ok() ? "read" : r.error().message, root, "DIR");
  };
  EXPECT_EQ(error(dir.filePath("none.json")),
            "cannot read 'DIR/none.json': No such file or directory");
  EXPECT_EQ(error(dir.path()), "cannot read 'DIR': a folder; accepted: a problem file (JSON)");
  // Spaces after the object are valid JSON: only the size refuses it.
  std::string big = with(kModel, kPrior, kRows);
  // Filling up with spaces takes the file to one byte above the limit while its JSON stays the
  // same.
  big.resize(static_cast<std::size_t>(kMaxProblemFileBytes) + 1, ' ');
  writeFile(dir.filePath("big.json"), big);
  EXPECT_EQ(error(dir.filePath("big.json")),
            "DIR/big.json: larger than 16 MiB, which is the most accepted");
  // One byte less is exactly the limit, and it has to be accepted: the bound is inclusive.
  big.resize(static_cast<std::size_t>(kMaxProblemFileBytes));
  // Opening for writing alone truncates the file, so the longer content from before is replaced
  // and no old byte is left at the end.
  writeFile(dir.filePath("big.json"), big);
  EXPECT_EQ(error(dir.filePath("big.json")), "read");
}

// A relative CSV path is the problem file's folder's, whatever the working
// folder: a CSV file of the same name there must not be read.
TEST(ProblemFile, CsvPathIsRelativeToTheFile) {
  QTemporaryDir dir;
  writeFile(dir.filePath("sub/problem.json"), with(kModel, kPrior, "\"data.csv\""));
  writeFile(dir.filePath("sub/data.csv"), kCsv);
  // The decoy has one row with t = 7 against two rows starting with t = 1, so the number of rows
  // and the first t both tell which file was read.
  writeFile(dir.filePath("data.csv"), "t,lower,upper\n7,0,1\n");
  // The working folder belongs to the whole process. It is put back right after the read and
  // before the result is checked, since a failed ASSERT there would return and leave later tests
  // in a folder that is about to be removed.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  const Result<ProblemFile> r = readProblemFile("sub/problem.json");
  ASSERT_TRUE(QDir::setCurrent(before));
  ASSERT_TRUE(r.ok()) << r.error().message;
  // The data path is built on the problem file's path as it was given: a relative path in gives a
  // relative path out, not an absolute one.
  EXPECT_EQ(r.value().dataFile.toStdString(), "sub/data.csv");
  ASSERT_EQ(r.value().problem.measurements.size(), 2u);
  EXPECT_EQ(r.value().problem.measurements[0].t.text, "1");
}

// The function returns a value, so the ASSERT macros cannot be used in it. A file that cannot be
// read fails the test here, and the empty problem file returned lets the caller go on to its own
// checks without asking an error for its value.
ProblemFile example(const char* name) {
  const Result<ProblemFile> r = readProblemFile(QStringLiteral(SIVIA_EXAMPLES_DIR "/") + name);
  EXPECT_TRUE(r.ok()) << name << ": " << (r.ok() ? "" : r.error().message);
  return r.ok() ? r.value() : ProblemFile{};
}

// The rows as they are spelled in the file, each followed by a space, the last one too; expected
// texts must end with that space.
std::string texts(const std::vector<Measurement>& m) {
  std::string out;
  for (const Measurement& x : m) {
    out += x.t.text + " [" + x.lower.text + ", " + x.upper.text + "] ";
  }
  return out;
}

TEST(ProblemFileExamples, DocumentIsTheBuiltInProblem) {
  const ProblemFile f = example("document.json");
  const Problem want = builtInProblem();
  EXPECT_EQ(f.problem.model.text, want.model.text);
  // Equal source text is not taken as proof: the listings of the two parsed models are compared as
  // well, and then the constants one by one.
  EXPECT_EQ(listing(f.problem.model), listing(want.model));
  // The sizes must agree before the loop indexes both lists, so this one is an ASSERT.
  ASSERT_EQ(f.problem.model.constants.size(), want.model.constants.size());
  for (std::size_t i = 0; i < want.model.constants.size(); ++i) {
    EXPECT_EQ(f.problem.model.constants[i].text, want.model.constants[i].text);
  }
  EXPECT_EQ(texts(f.problem.measurements), texts(want.measurements));
  // The comparison of the texts above does not stop the test when it fails, so the loop is bounded
  // by both lengths and cannot run past the shorter list.
  for (std::size_t k = 0; k < want.measurements.size() && k < f.problem.measurements.size(); ++k) {
    const Measurement& got = f.problem.measurements[k];
    const Measurement& m = want.measurements[k];
    // Equal texts could still have been turned into different doubles, so the converted values are
    // compared too, exactly and without a tolerance.
    EXPECT_EQ(got.lower.nearest, m.lower.nearest);
    EXPECT_EQ(got.lower.down, m.lower.down);
    EXPECT_EQ(got.upper.up, m.upper.up);
  }
  const Prior& p = f.problem.prior;
  EXPECT_EQ(p.p1Lower, want.prior.p1Lower);
  EXPECT_EQ(p.p1Upper, want.prior.p1Upper);
  EXPECT_EQ(p.p2Lower, want.prior.p2Lower);
  EXPECT_EQ(p.p2Upper, want.prior.p2Upper);
  // An empty optional is unequal to any plain value, so these two lines also check that the file
  // gives both keys.
  EXPECT_EQ(f.defaults.rounding, Rounding::Nearest);
  EXPECT_EQ(f.defaults.outliers, 2);
}

// A file as its doubles, bit for bit, or its error.
std::string exactly(const Result<ProblemFile>& r) {
  // An error becomes text as well, so results can be stored and compared as strings whether the
  // read succeeded or not.
  if (!r.ok()) {
    return "error: " + r.error().message;
  }
  // Hexadecimal digits show all bits of a double, so equal texts mean equal values. std::to_chars
  // does not depend on the locale, which matters because this function also runs under the comma
  // locale: a formatter that followed it would change the text even when the reading is right.
  const auto hex = [](double v) {
    char digits[40];
    // std::to_chars writes no terminating zero; the string is built from the range up to the
    // returned pointer. The longest form, such as -1.fffffffffffffp-1022, takes 22 characters,
    // well within 40.
    return std::string(
               digits,
               std::to_chars(digits, digits + sizeof digits, v, std::chars_format::hex).ptr) +
           " ";
  };
  const Problem& problem = r.value().problem;
  const Prior& p = problem.prior;
  std::string out = hex(p.p1Lower) + hex(p.p1Upper) + hex(p.p2Lower) + hex(p.p2Upper) + "\n";
  for (const Decimal& c : problem.model.constants) {
    out += c.text + " " + hex(c.down) + hex(c.nearest) + hex(c.up) + "\n";
  }
  for (const Measurement& m : problem.measurements) {
    // The loop goes over pointers because a braced list of the three objects themselves would copy
    // them, texts included.
    for (const Decimal* d : {&m.t, &m.lower, &m.upper}) {
      out += d->text + " " + hex(d->down) + hex(d->nearest) + hex(d->up) + "\n";
    }
  }
  const ProblemDefaults& d = r.value().defaults;
  // The word "none" keeps a missing resolution apart from one that was read with a wrong value.
  return out + "resolution " + (d.resolution ? hex(*d.resolution) : "none") + "\n";
}

// Under a decimal comma the C library would read 0.5 as 0: the examples,
// a file's resolution and its CSV read as in the C locale.
TEST(ProblemFileExamples, ReadTheSameInACommaLocale) {
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Nearly all numbers here have a fraction that counts: a reader stopping at the point would turn
  // 0.5 into 0 and 1.25 into 1, and the comparison would show it.
  writeFile(dir.filePath(QStringLiteral("line.csv")),
            "t,lower,upper\n0.5,0.25,0.75\n1.5,1.25,2.5\n");
  writeFile(dir.filePath(QStringLiteral("p.json")),
            R"({"model": "p1 + p2*t - 0.5", "prior": {"p1": [-0.5, 1.5], "p2": [0.25, 1.75]},
              "measurements": "line.csv", "resolution": 0.1})");
  const QString files[] = {QStringLiteral(SIVIA_EXAMPLES_DIR "/document.json"),
                           QStringLiteral(SIVIA_EXAMPLES_DIR "/exponential.json"),
                           QStringLiteral(SIVIA_EXAMPLES_DIR "/line.json"),
                           dir.filePath(QStringLiteral("p.json"))};
  // The first pass is made before the comma locale is set and serves as the reference. Its order
  // is that of the file list, since the second pass pairs the two by index.
  std::vector<std::string> inC;
  for (const QString& file : files) {
    inC.push_back(exactly(readProblemFile(file)));
    // Without this check two passes that fail with the same message would compare as equal and the
    // test would pass without having read anything.
    ASSERT_EQ(inC.back().rfind("error", 0), std::string::npos) << inC.back();
  }
  // The last entry is the file written above, whose resolution 0.1 is the double 1.999999999999a
  // in hexadecimal times 2 to the power -4. Fixing that value rules out two passes that agree on a
  // wrong number.
  EXPECT_NE(inC.back().find("resolution 1.999999999999ap-4"), std::string::npos) << inC.back();
  const comma::Scope german;
  // A machine without such a locale skips the second pass. The checks of the first pass have been
  // made by then and still count.
  if (!german.ok()) {
    GTEST_SKIP() << german.reason();
  }
  for (std::size_t i = 0; i < inC.size(); ++i) {
    SCOPED_TRACE(files[i].toStdString());
    EXPECT_EQ(exactly(readProblemFile(files[i])), inC[i]);
  }
}

TEST(ProblemFileExamples, ExponentialReadsItsCsvFile) {
  const ProblemFile f = example("exponential.json");
  EXPECT_EQ(f.problem.model.text, "20*exp(-p1*t) - 8*exp(-p2*t)");
  // The rows are compared as spelled in the CSV file, so -0.031 and 0.0089 must keep their digits.
  EXPECT_EQ(texts(f.problem.measurements),
            "1 [4.5, 7.5] 2 [0.67, 4.6] 3 [-1, 2.8] 4 [-1.7, 1.7] 5 [-1.9, 0.93] 6 [-1.8, 0.5] "
            "7 [-1.6, 0.24] 8 [-1.4, 0.09] 9 [-1.2, 0.0089] 10 [-1, -0.031] ");
  // The beginning of the path is the examples folder set at build time, so the end is all that can
  // be compared with a fixed text.
  EXPECT_TRUE(f.dataFile.endsWith(QStringLiteral("examples/exponential.csv")))
      << f.dataFile.toStdString();
  EXPECT_EQ(f.defaults.rule, Counting::AtMost);
  EXPECT_EQ(f.problem.prior.p1Lower, 0);
  EXPECT_EQ(f.problem.prior.p2Upper, 1);
}

// A paving by bisection of the widest side down to eps, as the paver does,
// with the model's own test.
struct Paving {
  std::size_t feasible = 0;
  // Undecided boxes are counted but not kept, unlike those with a verdict, whose bounds the tests
  // look at afterwards.
  std::size_t undecided = 0;
  std::size_t infeasible = 0;
  // The four numbers are the lower and upper bound of p1, then the lower and upper bound of p2.
  // The stack in pave and the function holds rely on the same order.
  std::vector<std::array<double, 4>> feasibleBoxes;
  std::vector<std::array<double, 4>> infeasibleBoxes;
};

// Boxes wait on a stack that starts with the whole prior. A box with a verdict is counted and
// kept; one without is halved, or given up as undecided once it is small. Both halves include the
// cut, so the boxes leave no gap in the prior. eps must be positive and well above the spacing of
// doubles there, or a midpoint would fall on a bound and the loop would not end.
template <class Arithmetic>
Paving pave(const Problem& problem, long long q, Counting rule, double eps) {
  // One test object serves all boxes of a paving; the model, q and the counting rule stay the same
  // throughout.
  ModelTest<Arithmetic> test(problem, q, rule);
  Paving out;
  const Prior& p = problem.prior;
  std::vector<std::array<double, 4>> stack = {{p.p1Lower, p.p1Upper, p.p2Lower, p.p2Upper}};
  while (!stack.empty()) {
    const std::array<double, 4> b = stack.back();
    stack.pop_back();
    const TriBool verdict = test(Interval(b[0], b[1]), Interval(b[2], b[3]));
    // The verdict is asked before the size, so even a box already below eps can still be counted
    // as feasible or infeasible.
    if (verdict == TriTrue) {
      ++out.feasible;
      out.feasibleBoxes.push_back(b);
    } else if (verdict == TriFalse) {
      ++out.infeasible;
      out.infeasibleBoxes.push_back(b);
    } else if (std::max(b[1] - b[0], b[3] - b[2]) < eps) {
      // Both sides must be below eps, since the wider one is compared. With eps = 0.01 a side of 1
      // is halved seven times, to 0.0078; after six it is still 0.0156.
      ++out.undecided;
    } else if (b[1] - b[0] >= b[3] - b[2]) {
      // On equal widths p1 is cut. The half pushed last is taken first, which affects the order of
      // the kept boxes but not the counts.
      const double mid = (b[0] + b[1]) / 2;
      stack.push_back({b[0], mid, b[2], b[3]});
      stack.push_back({mid, b[1], b[2], b[3]});
    } else {
      // Over [0, 1] x [-1, 2] the widths are 1 and 3, so p2 is cut at 0.5. The halves are 1.5 high
      // and are cut in p2 again, to 0.75, and then p1 with its width of 1 has its turn.
      const double mid = (b[2] + b[3]) / 2;
      stack.push_back({b[0], b[1], b[2], mid});
      stack.push_back({b[0], b[1], mid, b[3]});
    }
  }
  return out;
}

// The bounds belong to the box, so a point on a cut lies in the boxes on both sides of it.
bool holds(const std::array<double, 4>& b, double p1, double p2) {
  return b[0] <= p1 && p1 <= b[1] && b[2] <= p2 && p2 <= b[3];
}

// The line was made from p1 = 1, p2 = 0.5 with noise below the intervals'
// half width and two measurements moved far off: with both left out the
// line fits, with fewer nothing can.
TEST(ProblemFileExamples, LineNeedsItsTwoOutliers) {
  const ProblemFile f = example("line.json");
  ASSERT_EQ(f.problem.measurements.size(), 12u);
  EXPECT_EQ(f.defaults.outliers, 2);
  // Below two outliers no point of the prior may fit. No feasible and no undecided box together
  // mean that the whole prior was refused, each box before it shrank below 0.01.
  for (const long long q : {0, 1}) {
    SCOPED_TRACE("q " + std::to_string(q));
    const Paving none = pave<OutwardArithmetic>(f.problem, q, Counting::AtMost, 0.01);
    EXPECT_EQ(none.feasible, 0u);
    EXPECT_EQ(none.undecided, 0u) << "every box should be refused outright";
  }
  const Paving line = pave<OutwardArithmetic>(f.problem, 2, Counting::Exactly, 0.01);
  // With no feasible box the loop below would have nothing to check and would pass, so an empty
  // result stops the test here.
  ASSERT_GT(line.feasible, 0u);
  for (const auto& b : line.feasibleBoxes) {
    // The whole box, not just its middle, must lie in the window from 0.5 to 1.5 for p1 and from
    // 0.4 to 0.6 for p2.
    EXPECT_TRUE(b[0] > 0.5 && b[1] < 1.5 && b[2] > 0.4 && b[3] < 0.6)
        << "feasible box [" << b[0] << ", " << b[1] << "] x [" << b[2] << ", " << b[3] << "]";
  }
  for (const auto& b : line.infeasibleBoxes) {
    // The true parameters miss exactly the two moved measurements, so they are a solution for q =
    // 2 and no refused box may contain them. A refused box that has the point on its edge would
    // count as a failure too.
    EXPECT_FALSE(holds(b, 1, 0.5)) << "the true parameters refused in [" << b[0] << ", " << b[1]
                                   << "] x [" << b[2] << ", " << b[3] << "]";
  }
}

// The other two examples pave to a feasible set with their own defaults.
TEST(ProblemFileExamples, DocumentAndExponentialHaveFeasibleSets) {
  const ProblemFile document = example("document.json");
  // The nearest rounding, the two outliers and the counting rule are written out here; changing
  // the defaults in the file does not change this paving.
  EXPECT_GT(pave<NearestArithmetic>(document.problem, 2, Counting::Exactly, 0.01).feasible, 0u);
  const ProblemFile exponential = example("exponential.json");
  for (const long long q : {0, 1, 2}) {
    SCOPED_TRACE("q " + std::to_string(q));
    // What is checked is that some box is feasible for each q, not how many there are.
    EXPECT_GT(pave<OutwardArithmetic>(exponential.problem, q, Counting::AtMost, 0.01).feasible, 0u);
  }
}

// The same files rewritten by Qt, compact and indented with the keys in
// another order, give the same doubles: the number texts are found at their
// own places.
TEST(ProblemFileExamples, RewrittenFilesReadTheSame) {
  for (const char* name : {"document.json", "line.json"}) {
    SCOPED_TRACE(name);
    const ProblemFile original = example(name);
    QFile f(QStringLiteral(SIVIA_EXAMPLES_DIR "/") + QLatin1StringView(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Qt keeps the keys of an object sorted, so the rewritten text has "measurements" before
    // "model" and "prior", whatever the order in the file.
    const QJsonDocument document = QJsonDocument::fromJson(f.readAll());
    for (const auto format : {QJsonDocument::Compact, QJsonDocument::Indented}) {
      // The text is parsed straight from memory; the second argument is a name and no such file
      // exists.
      const Result<ProblemFile> r = parseProblemFile(document.toJson(format), "rewritten.json");
      ASSERT_TRUE(r.ok()) << r.error().message;
      const std::vector<Measurement>& got = r.value().problem.measurements;
      // The counts must agree before the loop indexes the original rows with the same k.
      ASSERT_EQ(got.size(), original.problem.measurements.size());
      for (std::size_t k = 0; k < got.size(); ++k) {
        const Measurement& want = original.problem.measurements[k];
        // Qt writes a number from its double and may spell it differently, 1.50 as 1.5, so the
        // doubles are compared and not the texts.
        EXPECT_EQ(got[k].t.nearest, want.t.nearest) << k;
        EXPECT_EQ(got[k].lower.nearest, want.lower.nearest) << k;
        EXPECT_EQ(got[k].upper.nearest, want.upper.nearest) << k;
      }
      EXPECT_EQ(r.value().problem.prior.p2Lower, original.problem.prior.p2Lower);
      EXPECT_EQ(r.value().problem.prior.p1Upper, original.problem.prior.p1Upper);
      // A whole number of outliers has to come back from Qt without a fraction, since the reader
      // refuses a spelling such as 1.0 for this key.
      EXPECT_EQ(r.value().defaults.outliers, original.defaults.outliers);
    }
  }
}

// The example of the problem files' page is a problem file.
TEST(ProblemFileExamples, DocsExampleReads) {
  QFile f(QStringLiteral(SIVIA_PROBLEM_FILES_PAGE));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  // The first JSON block of the page is the one read. A block added above it would take its place
  // and would have to be a complete problem file with the name and rows expected below.
  const qsizetype start = text.indexOf("```json\n");
  ASSERT_GE(start, 0) << "no JSON example in docs/problem-files.md";
  // The opening fence with its line break is 8 characters long. The search for the closing one
  // starts behind it, or it would find the opening fence again.
  const qsizetype end = text.indexOf("```", start + 8);
  ASSERT_GT(end, start);
  const Result<ProblemFile> r =
      parseProblemFile(text.mid(start + 8, end - start - 8), "problem-files.md");
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r.value().problem.name, "A straight line");
  EXPECT_EQ(r.value().problem.measurements.size(), 3u);
}

}  // namespace
