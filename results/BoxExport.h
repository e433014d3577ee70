#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "certify/Certify.h"
#include "estimator/RunRecord.h"

// The shortest decimal text that reads back as the same double, in plain
// notation where that is short (numberText).
[[nodiscard]] std::string shortestText(double value);

// How the certification answered for the box: "untested" for a boundary
// box, which no test decided, else the check's name.
[[nodiscard]] const char* certifiedName(const SettledBox& box, Check check);

// Where an export goes, piece after piece; false when a piece could not be
// written, which ends the export.
using ExportSink = std::function<bool(std::string_view)>;

// Text collected and handed to a sink in pieces of about kPiece bytes, so
// that an export of millions of boxes never sits in memory whole.
class ExportWriter {
 public:
  static constexpr std::size_t kPiece = std::size_t{1} << 14;

  explicit ExportWriter(const ExportSink& put);

  void text(std::string_view text);
  void number(double value);  // as shortestText
  void integer(long long value);
  // The rest handed over; false when any piece could not be written.
  [[nodiscard]] bool finish();

 private:
  void handOver();

  const ExportSink& put_;
  std::string pending_;
  bool ok_ = true;
};

// One line per settled box, in paint order, under a header row:
// class,p1_inf,p1_sup,p2_inf,p2_sup,depth, and a certified column
// (confirmed, undecided, contradicted, untested) when a certification is given.
[[nodiscard]] bool writeBoxesCsv(const RunRecord& record, const Certification* certification,
                                 const ExportSink& put);
// The same bytes, whole.
[[nodiscard]] std::string boxesCsv(const RunRecord& record,
                                   const Certification* certification = nullptr);
