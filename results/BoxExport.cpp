/*
 * Turns a run's boxes into CSV text and supplies the buffered writer that carries it. Fields
 * gather in pending_, which goes to the sink whenever it reaches kPiece bytes. The first refused
 * piece turns ok_ false for good: later rows are still formatted but dropped, and finish() reports
 * the failure. The in-memory form takes the same path with a sink that appends to a string.
 */
#include "results/BoxExport.h"

#include <charconv>
#include <cstddef>

#include "platform/NumberText.h"
#include "results/Summary.h"

std::string shortestText(double value) {
  return numberText(value);
}

const char* certifiedName(const SettledBox& box, Check check) {
  return box.cls == BoxClass::Boundary ? "untested" : checkName(check);
}

// The sink is kept by reference, so it must outlive the writer.
ExportWriter::ExportWriter(const ExportSink& put) : put_(put) {
  pending_.reserve(kPiece + 256);
}

void ExportWriter::text(std::string_view text) {
  pending_ += text;
  if (pending_.size() >= kPiece) {
    handOver();
  }
}

void ExportWriter::number(double value) {
  text(shortestText(value));
}

void ExportWriter::integer(long long value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits.
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  text(std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)));
}

void ExportWriter::handOver() {
  // After a failure nothing more is written: the rest would be a gap.
  if (ok_ && !pending_.empty()) {
    ok_ = put_(pending_);
  }
  pending_.clear();
}

bool ExportWriter::finish() {
  handOver();
  return ok_;
}

bool writeBoxesCsv(const RunRecord& record, const Certification* certification,
                   const ExportSink& put) {
  ExportWriter out(put);
  out.text("class,p1_inf,p1_sup,p2_inf,p2_sup,depth");
  out.text(certification != nullptr ? ",certified\n" : "\n");
  for (std::size_t i = 0; i < record.boxes.size(); ++i) {
    const SettledBox& s = record.boxes[i];
    out.text(className(s.cls));
    for (const double bound : {s.bounds.p1Inf, s.bounds.p1Sup, s.bounds.p2Inf, s.bounds.p2Sup}) {
      out.text(",");
      out.number(bound);
    }
    out.text(",");
    out.integer(s.depth);
    if (certification != nullptr) {
      out.text(",");
      // The certification is indexed by the record's own box number, so it must hold an answer for
      // every box, in the same order.
      out.text(certifiedName(s, certification->boxes[i]));
    }
    out.text("\n");
  }
  return out.finish();
}

std::string boxesCsv(const RunRecord& record, const Certification* certification) {
  std::string csv;
  const bool written = writeBoxesCsv(record, certification, [&](std::string_view piece) {
    csv += piece;
    return true;
  });
  static_cast<void>(written);  // appending to a string does not fail
  return csv;
}
