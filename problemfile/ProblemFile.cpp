/*
 * Turns the JSON text of a problem file into a checked ProblemFile, or into an Error that names
 * the file, the place and the key at fault. QJsonDocument parses the text first; Scanner then
 * walks the same bytes and records where values stand, and Reader uses those tokens for positions
 * in messages and for numbers as they were written. Reader::read stops at the first fault, taking
 * repeated, unknown and missing keys before the values themselves. The helpers return an empty
 * optional for success and an Error otherwise, which read passes on to its caller.
 */
#include "problemfile/ProblemFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include "platform/InputFile.h"
#include "platform/Names.h"

namespace {

// The value whose keyword the JSON string v is; none for any other value.
template <class Enum, std::size_t N>
std::optional<Enum> keyword(const NameTable<Enum, N>& table, const QJsonValue& v) {
  // toString gives an empty string for a number or an array, so other types are turned away before
  // the lookup.
  if (!v.isString()) {
    return std::nullopt;
  }
  const QByteArray utf8 = v.toString().toUtf8();
  return parseKeyword(table, std::string_view(utf8.constData(), utf8.size()));
}

// QJsonDocument checks the syntax, decodes the strings and builds the tree,
// but keeps a number only as a double and an object's keys only in sorted
// order. This scanner walks the text the document has accepted and records,
// for each value near the top, where it starts and how long it is, by its
// path as the messages name it: "prior.p1[0]", "measurements[3][1]". A
// number's text comes from there, and so does the line and column of a
// value at fault.
struct Token {
  // In bytes from the start of the text given to Scanner, which has no byte order mark.
  qsizetype offset = 0;
  qsizetype length = 0;  // the whole text for a number or a literal; 1 for the others
};

// Has to agree with kAcceptedKeys, the same list as messages print it, and with the keys that
// Reader looks up.
constexpr std::array<std::string_view, 8> kKeys = {
    "name", "model", "prior", "measurements", "outliers", "rule", "resolution", "rounding"};

// The scanner records only the values that the reader looks up, so that no
// long value early in the file can crowd out a later one: the top object's
// keys, the prior's, its two bounds a side, the rows and a row's three
// values. An object's first keys are recorded whatever they are, enough to
// hold the first unknown one after all the known ones.
constexpr std::size_t kFirstKeys = 9;

// Checks no syntax itself: it steps over colons and commas on trust that QJsonDocument has
// accepted the text. It keeps a view of the bytes, so the array must outlive it.
class Scanner {
 public:
  explicit Scanner(const QByteArray& json) : text_(json.constData(), json.size()) {}

  // The top object has the empty path and depth 0, so its keys are recorded without a leading dot.
  void run() { value("", 0, true); }

  std::unordered_map<std::string, Token> tokens;
  // The first key given twice in one object: the object's path, the key and
  // the key's offset.
  std::optional<std::pair<std::string, std::string>> duplicate;
  // Where the second occurrence starts, at its opening quote; it has a meaning when duplicate is
  // set.
  qsizetype duplicateOffset = 0;

 private:
  // The '\0' past the end lets the loops over objects and arrays stop there as they do at a
  // closing bracket.
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

  void skipBlank() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  void record(const std::string& path, bool wanted, qsizetype start) {
    // emplace keeps the first token of a path, so a repeated key does not move the recorded place.
    if (wanted) {
      tokens.emplace(path, Token{start, static_cast<qsizetype>(at_) - start});
    }
  }

  // Whether the reader looks up the key'th key of the object at path.
  static bool wantedKey(const std::string& path, std::size_t index, std::string_view key) {
    // Known keys are recorded however late they come. At most eight known keys can precede the
    // first unknown one, so its index is 8 at the most and it is recorded too.
    if (path.empty()) {
      return index < kFirstKeys || std::find(kKeys.begin(), kKeys.end(), key) != kKeys.end();
    }
    return path == "prior" && (index < kFirstKeys || key == "p1" || key == "p2");
  }

  // Whether the reader looks up the index'th value of the array at path:
  // a row, a value of a row, a bound of the prior.
  static bool wantedElement(const std::string& path, int depth, std::size_t index) {
    if (path == "measurements") {
      // Rows past this limit need no place of their own, since Reader::rows refuses the whole
      // array by its size.
      return index < kMaxMeasurements;
    }
    // The measurements array has depth 1 and its rows depth 2. The depth test keeps out arrays
    // nested inside a row, such as one at "measurements[3][1]".
    if (depth == 2 && path.rfind("measurements[", 0) == 0) {
      return index < 3;
    }
    return (path == "prior.p1" || path == "prior.p2") && index < 2;
  }

  // A string's raw text, quotes included; at_ moves past it.
  std::string_view string() {
    // Expects at_ on the opening quote and steps over it, so that the loop looks for the closing
    // one.
    const std::size_t start = at_++;
    while (at_ < text_.size() && text_[at_] != '"') {
      at_ += text_[at_] == '\\' ? 2 : 1;
    }
    ++at_;
    return text_.substr(start, at_ - start);
  }

  static std::string decodedKey(std::string_view raw) {
    // Without a backslash the key is the raw text less its two quotes, which spares a parse for
    // ordinary keys.
    if (raw.find('\\') == std::string_view::npos) {
      return std::string(raw.substr(1, raw.size() - 2));
    }
    const QByteArray wrapped = QByteArray("[") + QByteArray(raw.data(), raw.size()) + "]";
    return QJsonDocument::fromJson(wrapped).array().at(0).toString().toStdString();
  }

  // Walks one value and leaves at_ just behind it. Containers call this again for their children
  // with a longer path, so the recursion goes as deep as the document nests. Values that are not
  // wanted are walked all the same, since at_ has to pass them and a repeated key counts in them
  // too.
  void value(const std::string& path, int depth, bool wanted) {
    skipBlank();
    const qsizetype start = static_cast<qsizetype>(at_);
    const char c = peek();
    if (c == '{') {
      ++at_;
      // Recorded right after the bracket and before the children, so the length is 1; for
      // containers the place is what matters.
      record(path, wanted, start);
      std::unordered_set<std::string> seen;
      for (std::size_t index = 0;; ++index) {
        skipBlank();
        if (peek() == '}' || peek() == '\0') {
          ++at_;
          return;
        }
        if (peek() == ',') {
          ++at_;
          // string() needs at_ on the key's quote, so blanks after the comma go first. The array
          // branch needs no such step, as value() skips blanks itself.
          skipBlank();
        }
        const std::size_t keyStart = at_;
        std::string key = decodedKey(string());
        // The set belongs to one object, so the same key in two different objects is no repeat.
        // The walk follows the text, so the repeat that is kept is the first one in the file.
        if (!seen.insert(key).second && !duplicate) {
          duplicate = {path, key};
          duplicateOffset = static_cast<qsizetype>(keyStart);
        }
        skipBlank();
        ++at_;  // ':'
        // A child is wanted only below a wanted parent, so nothing inside an unknown key's object
        // is recorded.
        const bool keyWanted = wanted && wantedKey(path, index, key);
        value(path.empty() ? key : path + "." + key, depth + 1, keyWanted);
      }
    }
    if (c == '[') {
      ++at_;
      record(path, wanted, start);
      for (std::size_t index = 0;; ++index) {
        skipBlank();
        if (peek() == ']' || peek() == '\0') {
          ++at_;
          return;
        }
        if (peek() == ',') {
          ++at_;
        }
        // In the row "measurements[3]" the element with index 1 gets the path
        // "measurements[3][1]".
        value(path + "[" + std::to_string(index) + "]", depth + 1,
              wanted && wantedElement(path, depth, index));
      }
    }
    if (c == '"') {
      (void)string();
    } else {
      // A number, true, false or null runs up to the next comma, closing bracket or blank: for
      // 1.50 followed by a comma the token has length 4, and the final zero is kept.
      while (at_ < text_.size() &&
             std::string_view(",]} \t\r\n").find(text_[at_]) == std::string_view::npos) {
        ++at_;
      }
    }
    record(path, wanted, start);
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// "line:column" of a byte offset, both from 1; the column counts characters.
QString lineColumn(const QByteArray& text, qsizetype offset) {
  // An offset past the end counts as the end, which keeps the loop inside the text.
  offset = std::min(offset, text.size());
  qsizetype line = 1;
  qsizetype column = 1;
  for (qsizetype i = 0; i < offset; ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and add no column, so a two-byte
    // letter counts once. For a brace, a line feed, a blank and then a quote, the quote's offset 3
    // gives 2:2.
    const auto u = static_cast<unsigned char>(text[i]);
    if (u == '\n') {
      ++line;
      column = 1;
    } else if ((u & 0xC0) != 0x80) {
      ++column;
    }
  }
  return QString::number(line) + u':' + QString::number(column);
}

const char* kAcceptedKeys =
    "name, model, prior, measurements, outliers, rule, resolution, rounding";
constexpr std::array<std::string_view, 3> kRequired = {"model", "prior", "measurements"};
constexpr const char* kNumberAccepted = "a finite decimal number, as in 2, -0.25 or 1.5e-3";
// Compared with QString::size, which counts UTF-16 units: a character outside the basic plane
// takes two.
constexpr std::size_t kMaxNameLength = 200;

// A text as a message quotes it: printable ASCII, the rest as '?'.
std::string quotedText(std::string_view s) {
  std::string out = "'";
  // Works on bytes, so a two-byte letter shows as two question marks and a cut after byte 40
  // leaves no broken character. A text of exactly 40 bytes is shown whole, without the dots.
  for (const char c : s.substr(0, 40)) {
    const auto u = static_cast<unsigned char>(c);
    out += u >= 0x20 && u < 0x7f ? c : '?';
  }
  return out + (s.size() > 40 ? "...'" : "'");
}

// A file of at most kMaxProblemFileBytes, by its name.
Result<std::string, InputError> readInput(const QString& path) {
  return readInputFile(QFile::encodeName(path).toStdString(),
                       static_cast<std::size_t>(kMaxProblemFileBytes));
}

// Serves one text: json_ is a reference that has to stay alive until read returns. scanner_ is
// empty until the text has proved to be a JSON object; textOf and unknownKeys use it unchecked and
// may be called only after that.
class Reader {
 public:
  Reader(const QByteArray& json, const QString& path) : json_(json), path_(path) {}

  Result<ProblemFile> read();

 private:
  // FILE:LINE:COLUMN when the value at key was recorded, FILE otherwise.
  std::string where(const std::string& key) const {
    if (scanner_) {
      if (const auto found = scanner_->tokens.find(key); found != scanner_->tokens.end()) {
        return (path_ + u':' + lineColumn(json_, found->second.offset)).toStdString();
      }
    }
    return path_.toStdString();
  }
  Error fail(const std::string& key, const std::string& what) const {
    // Gives, for example, "FILE:4:12: prior.p1: " followed by what is wrong.
    return Error{where(key) + ": " + key + ": " + what};
  }
  // For faults that belong to no single value, such as a missing key.
  Error fileError(const std::string& what) const {
    return Error{path_.toStdString() + ": " + what};
  }

  // The value's own text in the file: a number as written, or a string's
  // contents.
  std::optional<std::string> textOf(const std::string& key, const QJsonValue& v) const {
    // A string's contents count as its text, so a number given in quotes, as "0.1", passes
    // wherever the digits alone would.
    if (v.isString()) {
      return v.toString().toStdString();
    }
    if (v.isDouble()) {
      const auto found = scanner_->tokens.find(key);
      if (found != scanner_->tokens.end()) {
        return json_.mid(found->second.offset, found->second.length).toStdString();
      }
    }
    return std::nullopt;
  }

  static std::string found(const QJsonValue& v) {
    switch (v.type()) {
      case QJsonValue::Null:
        return "null";
      case QJsonValue::Bool:
        return v.toBool() ? "true" : "false";
      case QJsonValue::Double:
        // The tree holds just the double here; callers that want the number as written take it
        // from textOf.
        return "a number";
      case QJsonValue::String:
        return "the string " + quotedText(v.toString().toStdString());
      case QJsonValue::Array:
        return "an array";
      case QJsonValue::Object:
        return "an object";
      case QJsonValue::Undefined:
        break;
    }
    return "nothing";
  }

  std::optional<Error> unknownKeys(const QJsonObject& object, const std::string& key,
                                   const std::vector<std::string_view>& accepted,
                                   const std::string& acceptedText) const;
  std::optional<Error> number(const std::string& key, const QJsonValue& v, Decimal& out) const;
  std::optional<Error> prior(const QJsonValue& v, Prior& out) const;
  std::optional<Error> side(const QJsonObject& prior, const char* name, double& lower,
                            double& upper) const;
  std::optional<Error> rows(const QJsonArray& rows, std::vector<Measurement>& out) const;
  std::optional<Error> csv(const QString& file, ProblemFile& out) const;
  std::optional<Error> defaults(const QJsonObject& top, std::size_t n, ProblemDefaults& out) const;

  const QByteArray& json_;
  QString path_;
  std::optional<Scanner> scanner_;
};

std::optional<Error> Reader::unknownKeys(const QJsonObject& object, const std::string& key,
                                         const std::vector<std::string_view>& accepted,
                                         const std::string& acceptedText) const {
  // In the order of the file, so that the first unknown key is the one named.
  std::optional<std::pair<qsizetype, std::string>> first;
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::string name = it.key().toStdString();
    if (std::find(accepted.begin(), accepted.end(), name) != accepted.end()) {
      continue;
    }
    const std::string child = key.empty() ? name : key + "." + name;
    const auto token = scanner_->tokens.find(child);
    // A key without a token ranks behind all recorded ones, so it cannot displace the first
    // unknown key.
    const qsizetype offset = token == scanner_->tokens.end() ? json_.size() : token->second.offset;
    // The object yields its keys sorted, so the smallest offset decides. In {"zeta":1,"alpha":2}
    // alpha comes up first with offset 18, then zeta replaces it with offset 8.
    if (!first || offset < first->first) {
      first = {offset, name};
    }
  }
  if (!first) {
    return std::nullopt;
  }
  const std::string what =
      "unknown key " + quotedText(first->second) + "; accepted: " + acceptedText;
  const std::string child = key.empty() ? first->second : key + "." + first->second;
  // At the top there is no enclosing key to name, so the message goes straight from the place to
  // the unknown key.
  return Error{where(child) + ": " + (key.empty() ? "" : key + ": ") + what};
}

std::optional<Error> Reader::number(const std::string& key, const QJsonValue& v,
                                    Decimal& out) const {
  const std::optional<std::string> text = textOf(key, v);
  // makeMeasurement reads a signed decimal exactly as the CSV reader does.
  Measurement m;
  // The value goes in as the time, with "0" for both bounds to complete the row. It is read from
  // its own digits and not from the tree's double, so 0.1 arrives as written.
  if (!text || !makeMeasurement(*text, "0", "0", m)) {
    return fail(key, std::string("expected ") + kNumberAccepted + "; found " + found(v));
  }
  out = std::move(m.t);
  return std::nullopt;
}

std::optional<Error> Reader::side(const QJsonObject& prior, const char* name, double& lower,
                                  double& upper) const {
  const std::string key = std::string("prior.") + name;
  const QJsonValue v = prior.value(QLatin1StringView(name));
  if (v.isUndefined()) {
    return fail("prior", std::string("missing key '") + name + "'; required: p1 and p2");
  }
  // The size is settled here, so the two at() calls below find both bounds.
  if (!v.isArray() || v.toArray().size() != 2) {
    return fail(key, "expected an array of two numbers [lower, upper]; found " +
                         (v.isArray() ? std::to_string(v.toArray().size()) + " values" : found(v)));
  }
  Decimal lo;
  Decimal hi;
  if (auto e = number(key + "[0]", v.toArray().at(0), lo)) {
    return e;
  }
  if (auto e = number(key + "[1]", v.toArray().at(1), hi)) {
    return e;
  }
  // Compares the nearest doubles, so two different decimals that round to the same double are
  // refused, as equal bounds are. The negated form also turns away a difference that is NaN.
  if (!(hi.nearest - lo.nearest > 0)) {
    return fail(key, "lower " + lo.text + " is not below upper " + hi.text +
                         "; accepted: [lower, upper] with lower < upper");
  }
  // Assigned after all checks, so a refused side leaves the caller's bounds as they were.
  lower = lo.nearest;
  upper = hi.nearest;
  return std::nullopt;
}

std::optional<Error> Reader::prior(const QJsonValue& v, Prior& out) const {
  if (!v.isObject()) {
    return fail(
        "prior",
        "expected an object {\"p1\": [lower, upper], \"p2\": [lower, upper]}; found " + found(v));
  }
  const QJsonObject prior = v.toObject();
  // Comes before the sides, so that a misspelt P1 is reported as an unknown key and not as a
  // missing p1.
  if (auto e = unknownKeys(prior, "prior", {"p1", "p2"}, "p1, p2")) {
    return e;
  }
  if (auto e = side(prior, "p1", out.p1Lower, out.p1Upper)) {
    return e;
  }
  return side(prior, "p2", out.p2Lower, out.p2Upper);
}

std::optional<Error> Reader::rows(const QJsonArray& rows, std::vector<Measurement>& out) const {
  // The same limit as in Scanner::wantedElement, so the rows read below have their places
  // recorded.
  if (rows.isEmpty() || static_cast<std::size_t>(rows.size()) > kMaxMeasurements) {
    return fail("measurements", std::to_string(rows.size()) + " rows; from 1 to " +
                                    std::to_string(kMaxMeasurements) + " are accepted");
  }
  out.reserve(static_cast<std::size_t>(rows.size()));
  for (qsizetype k = 0; k < rows.size(); ++k) {
    const std::string key = "measurements[" + std::to_string(k) + "]";
    const QJsonValue row = rows.at(k);
    if (!row.isArray() || row.toArray().size() != 3) {
      return fail(
          key, "expected a row [t, lower, upper]; found " +
                   (row.isArray() ? std::to_string(row.toArray().size()) + " values" : found(row)));
    }
    Measurement m;
    // In the order of the row's elements, so that index i fits both the target and the key in a
    // message: "measurements[0][2]" is the upper bound of the first row.
    Decimal* targets[3] = {&m.t, &m.lower, &m.upper};
    for (qsizetype i = 0; i < 3; ++i) {
      if (auto e = number(key + "[" + std::to_string(i) + "]", row.toArray().at(i), *targets[i])) {
        return e;
      }
    }
    // Looks at the three numbers together, so a fault is reported at the row and not at one of its
    // values.
    if (const std::optional<std::string> fault = measurementFault(m)) {
      return fail(key, *fault);
    }
    out.push_back(std::move(m));
  }
  return std::nullopt;
}

std::optional<Error> Reader::csv(const QString& name, ProblemFile& out) const {
  // A relative name is taken from the problem file's folder, not from the working directory;
  // filePath returns an absolute name unchanged.
  const QString file = QFileInfo(path_).dir().filePath(name);
  const std::string shown = "'" + file.toStdString() + "'";
  const Result<std::string, InputError> text = readInput(file);
  if (!text.ok()) {
    // The size is spelled out in this text and in readProblemFile, so both have to follow
    // kMaxProblemFileBytes.
    return text.error().kind == InputError::Kind::TooLarge
               ? fail("measurements", shown + " is larger than 16 MiB, which is the most accepted")
               : fail("measurements", "cannot read " + shown + ": " + text.error().reason +
                                          "; accepted: a CSV file, its path relative to the "
                                          "problem file's folder");
  }
  Result<std::vector<Measurement>> rows = parseMeasurements(text.value());
  if (!rows.ok()) {
    // The place in front is that of the "measurements" string in the JSON file; what the CSV
    // reader says about its own text comes after the CSV file's name.
    return fail("measurements", shown + ": " + rows.error().message);
  }
  // Parked here for read(), which moves the rows out again before makeProblem builds the final
  // problem.
  out.problem.measurements = std::move(rows).value();
  out.dataFile = file;
  return std::nullopt;
}

std::optional<Error> Reader::defaults(const QJsonObject& top, std::size_t n,
                                      ProblemDefaults& out) const {
  // An absent key leaves its field in out untouched, here and for the three keys below.
  if (const QJsonValue v = top.value(QLatin1StringView("outliers")); !v.isUndefined()) {
    const std::optional<std::string> text = textOf("outliers", v);
    // Digits alone pass, so -1, 2.0 and 2e0 are refused. The limit of five characters keeps stoll
    // from overflowing.
    const bool digits = text && !text->empty() && text->size() <= 5 &&
                        text->find_first_not_of("0123456789") == std::string::npos;
    const long long q = digits ? std::stoll(*text) : -1;
    if (!digits || !outlierCountInRange(q, static_cast<long long>(n))) {
      return fail("outliers", "expected " + outliersAccepted(static_cast<long long>(n)) +
                                  " (the number of measurements); found " +
                                  (v.isDouble() && text ? *text : found(v)));
    }
    out.outliers = q;
  }
  if (const QJsonValue v = top.value(QLatin1StringView("rule")); !v.isUndefined()) {
    out.rule = keyword(kRuleNames, v);
    if (!out.rule) {
      return fail("rule", "unknown rule, " + found(v) + "; accepted: " + kOrList<kRuleNames, '"'>);
    }
  }
  if (const QJsonValue v = top.value(QLatin1StringView("resolution")); !v.isUndefined()) {
    Decimal eps;
    // The message of number() is dropped in favour of one that states the accepted resolutions.
    // eps is looked at only when number() has succeeded.
    if (number("resolution", v, eps) || !resolutionInRange(eps.nearest)) {
      const std::optional<std::string> text = textOf("resolution", v);
      return fail("resolution", std::string("expected ") + kResolutionAccepted + "; found " +
                                    (v.isDouble() && text ? *text : found(v)));
    }
    out.resolution = eps.nearest;
  }
  if (const QJsonValue v = top.value(QLatin1StringView("rounding")); !v.isUndefined()) {
    out.rounding = keyword(kRoundingNames, v);
    if (!out.rounding) {
      return fail("rounding",
                  "unknown rounding, " + found(v) + "; accepted: " + kOrList<kRoundingNames, '"'>);
    }
  }
  return std::nullopt;
}

Result<ProblemFile> Reader::read() {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(json_, &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    // The scanner has not run yet, so the place comes from the parser's own offset.
    return Error{(path_ + u':' + lineColumn(json_, parseError.offset)).toStdString() +
                 ": JSON syntax error: " + parseError.errorString().toStdString() +
                 "; accepted: a JSON object"};
  }
  if (!document.isObject()) {
    return fileError(
        "expected a JSON object {\"model\": ..., \"prior\": ..., "
        "\"measurements\": ...}; found " +
        std::string(document.isArray() ? "an array" : "a single value"));
  }
  // Not before this point: Scanner relies on text whose syntax has been accepted.
  scanner_.emplace(json_);
  scanner_->run();
  // The tree keeps one value for each key, so a repeat can be seen only in the text.
  if (scanner_->duplicate) {
    const auto& [object, key] = *scanner_->duplicate;
    return Error{(path_ + u':' + lineColumn(json_, scanner_->duplicateOffset)).toStdString() +
                 ": " + (object.empty() ? "" : object + ": ") + "key " + quotedText(key) +
                 " given twice; each key is accepted once"};
  }
  const QJsonObject top = document.object();
  // Before the search for missing keys, so that a misspelt "modell" is named itself and not
  // reported as a missing model.
  if (auto e = unknownKeys(top, "", {kKeys.begin(), kKeys.end()}, kAcceptedKeys)) {
    return *e;
  }
  for (const std::string_view key : kRequired) {
    if (!top.contains(QLatin1StringView(key.data(), static_cast<qsizetype>(key.size())))) {
      return fileError("missing key '" + std::string(key) + "'; required: model, prior, " +
                       "measurements (accepted: " + kAcceptedKeys + ")");
    }
  }

  ProblemFile out;
  std::string title;
  if (const QJsonValue v = top.value(QLatin1StringView("name")); v.isUndefined()) {
    // Drops the last extension alone: decay.v2.json gives the title decay.v2.
    title = QFileInfo(path_).completeBaseName().toStdString();
  } else {
    const QString name = v.toString();
    // Tabs and line feeds are among the control characters; the Unicode line and paragraph
    // separators are not, hence the two extra tests.
    const bool oneLine = std::none_of(name.begin(), name.end(), [](QChar c) {
      return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
             c == QChar::ParagraphSeparator;
    });
    // For a value that is no string, name is merely empty, so computing oneLine beforehand does no
    // harm.
    if (!v.isString() || name.trimmed().isEmpty() ||
        static_cast<std::size_t>(name.size()) > kMaxNameLength || !oneLine) {
      return fail("name", "expected one line of text of 1 to " + std::to_string(kMaxNameLength) +
                              " characters; found " + found(v));
    }
    title = name.toStdString();
  }

  const QJsonValue model = top.value(QLatin1StringView("model"));
  if (!model.isString()) {
    return fail("model",
                "expected the model as a string, as in \"p1*exp(-p2*t)\"; found " + found(model));
  }
  Result<Program> program = parseModel(model.toString().toStdString());
  if (!program.ok()) {
    // The place is the start of the model string; a position inside the formula can come only from
    // the parser's message.
    return fail("model", program.error().message);
  }

  Prior box;
  if (auto e = prior(top.value(QLatin1StringView("prior")), box)) {
    return *e;
  }

  const QJsonValue data = top.value(QLatin1StringView("measurements"));
  std::vector<Measurement> measurements;
  if (data.isArray()) {
    if (auto e = rows(data.toArray(), measurements)) {
      return *e;
    }
  } else if (data.isString() && !data.toString().isEmpty()) {
    // Fills out.dataFile as well, which stays unset for rows written in the file itself.
    if (auto e = csv(data.toString(), out)) {
      return *e;
    }
    measurements = std::move(out.problem.measurements);
  } else {
    return fail(
        "measurements",
        "expected rows [[t, lower, upper], ...] or the path of a CSV file; found " + found(data));
  }

  Result<Problem> problem = makeProblem(std::move(program).value(), std::move(measurements), box);
  if (!problem.ok()) {
    // Concerns the model, rows and prior taken together, so no single key is named.
    return fileError(problem.error().message);
  }
  // Replaces the whole problem, so the title is set after it. The data file and the defaults lie
  // outside problem and are not affected.
  out.problem = std::move(problem).value();
  out.problem.name = std::move(title);
  // Comes last because the accepted range of outliers depends on the number of measurements.
  if (auto e = defaults(top, out.problem.measurements.size(), out.defaults)) {
    return *e;
  }
  return out;
}

}  // namespace

// Opens no file at path: the name serves for messages, for the title when there is no "name", and
// as the base of a relative CSV path.
Result<ProblemFile> parseProblemFile(const QByteArray& json, const QString& path) {
  // QJsonDocument skips a byte order mark; without it, its offsets and the
  // scanner's are the same and the mark is no column.
  if (json.startsWith("\xEF\xBB\xBF")) {
    const QByteArray rest = json.mid(3);
    return Reader(rest, path).read();
  }
  return Reader(json, path).read();
}

Result<ProblemFile> readProblemFile(const QString& path) {
  const std::string shown = "'" + path.toStdString() + "'";
  const Result<std::string, InputError> json = readInput(path);
  if (!json.ok()) {
    if (json.error().kind == InputError::Kind::TooLarge) {
      return Error{path.toStdString() + ": larger than 16 MiB, which is the most accepted"};
    }
    // The hint about the expected format is added for the wrong kind of file alone; other reasons
    // speak for themselves.
    return Error{"cannot read " + shown + ": " + json.error().reason +
                 (json.error().kind == InputError::Kind::WrongKind
                      ? "; accepted: a problem file (JSON)"
                      : "")};
  }
  return parseProblemFile(QByteArray::fromStdString(json.value()), path);
}
