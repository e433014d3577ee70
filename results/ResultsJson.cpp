#include "results/ResultsJson.h"

#include "model/Problem.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include <QJsonArray>
#include <QJsonDocument>

#include "estimator/Sivia.h"
#include "platform/NumberText.h"
#include "results/BoxExport.h"

namespace {

// Qt writes a double in its own shortest form (1e-04 for 0.0001) and offers
// no hook: each number with a fraction or an exponent is written again as
// numberText writes it, the same double. Whole numbers stay as Qt wrote them,
// beyond 2^53 too.
QByteArray withPlainNumbers(const QByteArray& json) {
  std::string out;
  out.reserve(static_cast<std::size_t>(json.size()));
  const std::string_view text(json.constData(), static_cast<std::size_t>(json.size()));
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') {  // a string, escapes included, as it is
      std::size_t end = i + 1;
      while (end < text.size() && text[end] != '"') {
        end += text[end] == '\\' ? 2 : 1;
      }
      end = std::min(end + 1, text.size());
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    if (c != '-' && (c < '0' || c > '9')) {
      out += c;
      ++i;
      continue;
    }
    const std::size_t end = text.find_first_not_of("+-.0123456789eE", i);
    const std::string_view number = text.substr(i, end - i);
    const ParsedNumber parsed = parseNumber(number);
    if (number.find_first_of(".eE") != std::string_view::npos &&
        parsed.error == NumberError::None) {
      out += numberText(parsed.value);
    } else {
      out.append(number);
    }
    i = end == std::string_view::npos ? text.size() : end;
  }
  return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

QJsonObject checkCounts(const CheckCounts& counts) {
  return {{"confirmed", static_cast<qint64>(counts.confirmed)},
          {"undecided", static_cast<qint64>(counts.undecided)},
          {"contradicted", static_cast<qint64>(counts.contradicted)}};
}

QJsonObject perClass(double feasible, double infeasible, double boundary) {
  return {{"feasible", feasible}, {"infeasible", infeasible}, {"boundary", boundary}};
}

QJsonObject resultsObject(const RunRecord& record, const RunSummary& summary,
                          const Certification* certification) {
  QJsonObject summaryPart = summaryObject(summary);
  if (certification != nullptr) {
    const CertifiedArea area = certifiedArea(record, *certification);
    summaryPart.insert(QStringLiteral("certified_feasible_area"),
                       QJsonObject{{"inner", area.inner}, {"outer", area.outer}});
  }
  QJsonObject object{{"parameters", parametersObject(record)}, {"summary", summaryPart}};
  if (certification != nullptr) {
    object.insert(QStringLiteral("certification"), certificationObject(record, *certification));
  }
  return object;
}

}  // namespace

QJsonObject parametersObject(const RunRecord& record) {
  const BoxBounds& p = record.prior;
  const char* view = viewKeyword(record.view);
  QJsonObject parameters{{"view", view},
                         {"outliers", record.outliers},
                         {"rule", ruleName(record.rule)},
                         {"resolution", record.resolution},
                         {"prior", QJsonObject{{"p1", QJsonArray{p.p1Inf, p.p1Sup}},
                                               {"p2", QJsonArray{p.p2Inf, p.p2Sup}}}}};
  // Rounding to nearest, the window's arithmetic, goes without saying, so
  // that its exports stay as they were.
  if (record.rounding == Rounding::Outward) {
    parameters.insert(QStringLiteral("rounding"), QLatin1StringView(roundingName(record.rounding)));
  }
  // A problem of one's own says what it was: the model and the measurements
  // as their texts, so that the file reads back to the same numbers.
  if (!record.problem->builtIn) {
    QJsonArray measurements;
    for (const Measurement& m : record.problem->measurements) {
      measurements.append(QJsonArray{QString::fromStdString(m.t.text),
                                     QString::fromStdString(m.lower.text),
                                     QString::fromStdString(m.upper.text)});
    }
    QJsonObject problem{{"model", QString::fromStdString(record.problem->model.text)},
                        {"measurements", measurements}};
    if (!record.problem->name.empty()) {
      problem.insert(QStringLiteral("name"), QString::fromStdString(record.problem->name));
    }
    parameters.insert(QStringLiteral("problem"), problem);
  }
  return parameters;
}

QJsonObject summaryObject(const RunSummary& s) {
  QJsonObject object{
      {"boxes", perClass(static_cast<double>(s.count(BoxClass::Feasible)),
                         static_cast<double>(s.count(BoxClass::Infeasible)),
                         static_cast<double>(s.count(BoxClass::Boundary)))},
      {"areas", perClass(s.area(BoxClass::Feasible), s.area(BoxClass::Infeasible),
                         s.area(BoxClass::Boundary))},
      {"prior_area", s.priorArea},
      {"feasible_area", QJsonObject{{"inner", s.innerArea()}, {"outer", s.outerArea()}}},
      {"whole_prior", s.wholePrior},
      {"tests", static_cast<qint64>(s.tests)},
      {"depth", s.maxDepth},
      {"seconds", s.seconds}};
  // Only a stopped run says so, so that a whole run's bytes stay as they were.
  if (s.stoppedAfter) {
    object.insert(QStringLiteral("stopped_after"), static_cast<qint64>(*s.stoppedAfter));
    object.insert(QStringLiteral("unsettled_area"), s.unsettledArea);
  }
  return object;
}

QJsonObject certificationObject(const RunRecord& record, const Certification& c) {
  QJsonArray unconfirmed;
  for (std::size_t i = 0; i < c.boxes.size(); ++i) {
    if (isUnconfirmed(record.boxes[i], c.boxes[i])) {
      unconfirmed.append(static_cast<qint64>(i));
    }
  }
  return {{"arithmetic", "MPFI, outward rounding"},
          {"precision_bits", c.precisionBits},
          {"feasible", checkCounts(c.feasible)},
          {"infeasible", checkCounts(c.infeasible)},
          {"all_confirmed", c.allConfirmed()},
          {"unconfirmed_boxes", unconfirmed},
          {"seconds", c.seconds}};
}

QByteArray summaryJson(const RunRecord& record, const RunSummary& summary,
                       const Certification* certification) {
  return withPlainNumbers(QJsonDocument(resultsObject(record, summary, certification)).toJson());
}

bool writeBoxesJson(const RunRecord& record, const RunSummary& summary,
                    const Certification* certification, const ExportSink& put) {
  // Qt writes the head; the boxes are written by hand, one a line, as they
  // are read from the record. Qt 6.4's writer cannot give these bytes or
  // stream them: it sorts an object's keys ("class", "depth", "p1", "p2"
  // rather than in the order of the format), puts no line break between
  // the boxes of a compact array, and builds the whole document in memory
  // first: a million boxes made 97 MB of text and grew the peak resident
  // size by 983 MiB, where this list goes out in pieces of 16 KiB.
  QByteArray head = withPlainNumbers(
      QJsonDocument(resultsObject(record, summary, certification)).toJson(QJsonDocument::Compact));
  head.chop(1);  // the closing brace
  ExportWriter out(put);
  out.text(std::string_view(head.constData(), static_cast<std::size_t>(head.size())));
  head = QByteArray();
  out.text(record.boxes.empty() ? ",\"boxes\":[" : ",\"boxes\":[\n");
  for (std::size_t i = 0; i < record.boxes.size(); ++i) {
    const SettledBox& s = record.boxes[i];
    out.text("{\"class\":\"");
    out.text(className(s.cls));
    out.text("\",\"p1\":[");
    out.number(s.bounds.p1Inf);
    out.text(",");
    out.number(s.bounds.p1Sup);
    out.text("],\"p2\":[");
    out.number(s.bounds.p2Inf);
    out.text(",");
    out.number(s.bounds.p2Sup);
    out.text("],\"depth\":");
    out.integer(s.depth);
    if (certification != nullptr) {
      out.text(",\"certified\":\"");
      out.text(certifiedName(s, certification->boxes[i]));
      out.text("\"");
    }
    out.text(i + 1 < record.boxes.size() ? "},\n" : "}\n");
  }
  out.text("]}\n");
  return out.finish();
}

QByteArray boxesJson(const RunRecord& record, const RunSummary& summary,
                     const Certification* certification) {
  QByteArray json;
  const bool written = writeBoxesJson(record, summary, certification, [&](std::string_view piece) {
    json.append(piece.data(), static_cast<qsizetype>(piece.size()));
    return true;
  });
  static_cast<void>(written);  // appending to an array does not fail
  return json;
}
