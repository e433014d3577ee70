#pragma once

#include "estimator/Request.h"
#include "model/Problem.h"
#include "model/RunSettings.h"

// What a run of a problem of the user's is when its caller leaves a setting
// unsaid: the renderer's --problem, --model and --data, the window opening a
// problem file and its --check all fill it in here. Qt-free.

// Which of a run's settings the caller gave; the others are filled in.
struct GivenSettings {
  bool q = false;
  bool rule = false;
  bool resolution = false;
  bool prior = false;
  bool rounding = false;
};

// request with each setting not given taken from defaults, else the
// built-in default (q 0, exactly, kResolution) but for the rounding, which
// is outward, a true enclosure unless asked otherwise; the prior, unless
// given, is prior. The view, size, threads and problem are left as they are.
[[nodiscard]] RunRequest withProblemDefaults(RunRequest request, const ProblemDefaults& defaults,
                                             const Prior& prior, const GivenSettings& given = {});
