#include "results/BoxExport.h"

#include <cstddef>

#include "platform/NumberText.h"
#include "results/Summary.h"

std::string shortestText(double value) {
  return numberText(value);
}

const char* certifiedName(const SettledBox& box, Check check) {
  return box.cls == BoxClass::Boundary ? "untested" : checkName(check);
}

std::string boxesCsv(const RunRecord& record, const Certification* certification) {
  std::string csv = "class,p1_inf,p1_sup,p2_inf,p2_sup,depth";
  csv += certification != nullptr ? ",certified\n" : "\n";
  csv.reserve(csv.size() + record.boxes.size() * 96);
  for (std::size_t i = 0; i < record.boxes.size(); ++i) {
    const SettledBox& s = record.boxes[i];
    csv += className(s.cls);
    for (const double bound : {s.bounds.p1Inf, s.bounds.p1Sup, s.bounds.p2Inf, s.bounds.p2Sup}) {
      csv += ',';
      csv += shortestText(bound);
    }
    csv += ',';
    csv += std::to_string(s.depth);
    if (certification != nullptr) {
      csv += ',';
      csv += certifiedName(s, certification->boxes[i]);
    }
    csv += '\n';
  }
  return csv;
}
