#include "results/ResultsJson.h"

#include <cstddef>
#include <string>

#include <QJsonArray>
#include <QJsonDocument>

#include "estimator/Sivia.h"
#include "results/BoxExport.h"

namespace {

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
  const char* view = record.mode == ModeParameters ? "parameters"
                     : record.mode == ModeData     ? "data"
                                                   : "none";
  return {{"view", view},
          {"outliers", record.outliers},
          {"rule", ruleName(record.rule)},
          {"resolution", record.resolution},
          {"prior", QJsonObject{{"p1", QJsonArray{p.p1Inf, p.p1Sup}},
                                {"p2", QJsonArray{p.p2Inf, p.p2Sup}}}}};
}

QJsonObject summaryObject(const RunSummary& s) {
  return {{"boxes", perClass(static_cast<double>(s.count(BoxClass::Feasible)),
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
  return QJsonDocument(resultsObject(record, summary, certification)).toJson();
}

QByteArray boxesJson(const RunRecord& record, const RunSummary& summary,
                     const Certification* certification) {
  // The boxes are written by hand, one a line, so that every bound is the
  // shortest text of its double; Qt writes the rest.
  QByteArray head =
      QJsonDocument(resultsObject(record, summary, certification)).toJson(QJsonDocument::Compact);
  head.chop(1);  // the closing brace
  std::string text(head.constData(), static_cast<std::size_t>(head.size()));
  text += record.boxes.empty() ? ",\"boxes\":[" : ",\"boxes\":[\n";
  for (std::size_t i = 0; i < record.boxes.size(); ++i) {
    const SettledBox& s = record.boxes[i];
    text += "{\"class\":\"";
    text += className(s.cls);
    text += "\",\"p1\":[" + shortestText(s.bounds.p1Inf) + ',' + shortestText(s.bounds.p1Sup) +
            "],\"p2\":[" + shortestText(s.bounds.p2Inf) + ',' + shortestText(s.bounds.p2Sup) +
            "],\"depth\":" + std::to_string(s.depth);
    if (certification != nullptr) {
      text += ",\"certified\":\"";
      text += certifiedName(s, certification->boxes[i]);
      text += '"';
    }
    text += i + 1 < record.boxes.size() ? "},\n" : "}\n";
  }
  text += "]}\n";
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}
