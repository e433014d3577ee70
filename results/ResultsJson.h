#pragma once

#include <QByteArray>
#include <QJsonObject>

#include "certify/Certify.h"
#include "estimator/RunRecord.h"
#include "results/BoxExport.h"
#include "results/Summary.h"

// The JSON forms of a run's results, through Qt's JSON classes.

// view, outliers, rule, resolution, prior.
[[nodiscard]] QJsonObject parametersObject(const RunRecord& record);
// Counts, areas, the bounds of the feasible set's area, tests, depth, time.
[[nodiscard]] QJsonObject summaryObject(const RunSummary& summary);
// Per verdict confirmed, undecided, contradicted; the boxes not confirmed.
[[nodiscard]] QJsonObject certificationObject(const RunRecord& record,
                                              const Certification& certification);

// {"parameters": ..., "summary": ..., "certification": ... (when given)};
// with a certification the summary holds certified_feasible_area (inner,
// outer) beside feasible_area.
[[nodiscard]] QByteArray summaryJson(const RunRecord& record, const RunSummary& summary,
                                     const Certification* certification = nullptr);

// The same with "boxes": one object per box in paint order, its bounds as
// the shortest text that reads back as the same double. Written through put
// piece after piece, the head first: everything in it is known before the
// boxes. False as soon as a piece could not be written.
[[nodiscard]] bool writeBoxesJson(const RunRecord& record, const RunSummary& summary,
                                  const Certification* certification, const ExportSink& put);
// The same bytes, whole.
[[nodiscard]] QByteArray boxesJson(const RunRecord& record, const RunSummary& summary,
                                   const Certification* certification = nullptr);
