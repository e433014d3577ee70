#pragma once

#include "certify/Certify.h"
#include "estimator/RunRecord.h"
#include "estimator/Scenarios.h"
#include "interval/Box.h"
#include "platform/Surface.h"

// What a certification that did not confirm every verdict shows on the
// picture of its run. The marks are drawn after the run, over it, through
// the frame the view drew with: a run whose verdicts are all confirmed
// draws nothing more, and no call of the run itself changes.

// Parameter view: every decided box whose verdict was not confirmed,
// painted over as Paint::Unconfirmed, in paint order: it counts as
// undecided. Data view: the model curve of every feasible test that was not
// confirmed, drawn again over its grey one as Paint::UnconfirmedCurves, dot
// for dot. Returns how many boxes or curves it drew.
std::size_t drawUnconfirmed(View view, DrawingSurface& form, const box& prior,
                            const RunRecord& record, const Certification& certification);
