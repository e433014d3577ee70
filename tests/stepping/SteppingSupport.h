#pragma once

// The runs the stepping tests step through.

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <QString>

#include "estimator/Request.h"
#include "estimator/RunDefaults.h"
#include "model/Problem.h"
#include "problemfile/ProblemFile.h"

namespace stepping_test {

// The request of an example problem file with its rule, at q outliers.
inline RunRequest exampleRequest(const char* file, View view, int q, Rounding rounding,
                                 double resolution) {
  const Result<ProblemFile> read =
      readProblemFile(QStringLiteral(SIVIA_EXAMPLES_DIR "/") + QString::fromUtf8(file));
  if (!read.ok()) {
    ADD_FAILURE() << read.error().message;
    return {};
  }
  const ProblemFile& f = read.value();
  RunRequest request = requestFor(view, q);
  request.rounding = rounding;
  request.resolution = resolution;
  request = withProblemDefaults(std::move(request), f.defaults, f.problem.prior,
                                {.q = true, .resolution = true, .rounding = true});
  request.problem = std::make_shared<const Problem>(f.problem);
  return request;
}

}  // namespace stepping_test
