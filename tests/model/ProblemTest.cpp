/*
 * Checks how measurements are read from CSV text and how a problem is put together from a model,
 * measurements and a prior. The CSV tests are driven by tables: a case's text goes through
 * parseMeasurements, and the rows or the refusal that come back are flattened into one string and
 * compared whole, so the wording and line numbers of messages are pinned too. Other tests look at
 * the doubles kept beside a value's text, at the parts of the built-in problem, and at the counts
 * and priors makeProblem takes. The tests share nothing but constant tables, so their order does
 * not matter.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/Problem.h"

namespace {

// Prints the text kept for each value, not its doubles: a reader that respelled 1e-1 as 0.1 or
// dropped the sign of +1 would fail the comparison.
std::string rows(const std::vector<Measurement>& m) {
  std::string out;
  for (const Measurement& x : m) {
    out += x.t.text + " [" + x.lower.text + ", " + x.upper.text + "]\n";
  }
  return out;
}

// Rows and refusals become one kind of string, so a single comparison covers both and a mismatch
// shows what came instead. The prefix keeps a message from passing for rows.
std::string outcome(const std::string& csv) {
  const Result<std::vector<Measurement>> r = parseMeasurements(csv);
  return r.ok() ? rows(r.value()) : "error: " + r.error().message;
}

// For accepted files outcome is what rows() prints; for refused ones it is the bare message, and
// the test adds the prefix.
struct Case {
  const char* name;
  std::string csv;
  std::string outcome;
};

std::string manyRows(int n) {
  std::string csv = "t,lower,upper\n";
  for (int i = 0; i < n; ++i) {
    csv += std::to_string(i) + ",0,1\n";
  }
  return csv;
}

// Several bounds here are equal though written apart, and lower <= upper must still hold.
// 0.00001e5 is 1. In 0.01e-99999999999999999999 the point moves two places, giving
// 1e-100000000000000000001, the same as its upper bound; a comparison through doubles could not
// tell such values from 0.
const Case kFiles[] = {
    {"the header and one row", "t,lower,upper\n1,0,0.2\n", "1 [0, 0.2]\n"},
    {"comments, blank lines, spaces, CRLF, no final newline",
     "# my experiment\r\n\r\n t , lower , upper \r\n  # first\n1.5, -0.25 ,1e-3 # noted\n\n2,+1,2",
     "1.5 [-0.25, 1e-3]\n2 [+1, 2]\n"},
    {"a point measurement", "t,lower,upper\n0,0.1,0.1\n", "0 [0.1, 0.1]\n"},
    {"a byte order mark before the header", "\xEF\xBB\xBFt,lower,upper\n1,0,1\n", "1 [0, 1]\n"},
    // Decimal for decimal: equal values written apart, and bounds that read
    // as one double but are in order.
    {"bounds in order that read as one double",
     "t,lower,upper\n1,0.1,0.10000000000000000001\n2,1e-1,0.1000\n3,-0,0\n"
     "4,-0.10000000000000000001,-0.1\n5,0.00001e5,1\n",
     "1 [0.1, 0.10000000000000000001]\n2 [1e-1, 0.1000]\n3 [-0, 0]\n"
     "4 [-0.10000000000000000001, -0.1]\n5 [0.00001e5, 1]\n"},
    // Below the doubles both read as 0; exponents beyond 64 bits, the
    // point's shift carried and borrowed through them.
    {"bounds far below the doubles",
     "t,lower,upper\n1,0.01e-99999999999999999999,1e-100000000000000000001\n"
     "2,1e-100000000000000000000,0.1e-99999999999999999999\n"
     "3,0.1e-99999999999999999999,1e-100000000000000000000\n",
     "1 [0.01e-99999999999999999999, 1e-100000000000000000001]\n"
     "2 [1e-100000000000000000000, 0.1e-99999999999999999999]\n"
     "3 [0.1e-99999999999999999999, 1e-100000000000000000000]\n"},
    {"the widest the data view frames", "t,lower,upper\n-1e36,-1e36,1e36\n",
     "-1e36 [-1e36, 1e36]\n"},
};

const Case kBadFiles[] = {
    {"empty", "",
     "line 1: no header; expected the header t,lower,upper and one measurement per row"},
    {"comments alone", "# nothing\n\n",
     "line 2: no header; expected the header t,lower,upper and one measurement per row"},
    {"no header", "1,0,0.2\n", "line 1: expected the header t,lower,upper; found '1,0,0.2'"},
    {"another header", "time,lo,hi\n",
     "line 1: expected the header t,lower,upper; found 'time,lo,hi'"},
    {"the header alone", "t,lower,upper\n# none\n",
     "line 2: no measurement after the header; expected rows of t,lower,upper"},
    {"two values", "t,lower,upper\n1,0\n", "line 2: expected 3 values t,lower,upper; found 2"},
    {"four values", "t,lower,upper\n1,0,1,2\n", "line 2: expected 3 values t,lower,upper; found 4"},
    {"not a number", "t,lower,upper\n1,abc,2\n",
     "line 2: lower 'abc' is no finite decimal number (accepted: as in 2, -0.25 or 1.5e-3)"},
    {"an empty value", "t,lower,upper\n1,,2\n",
     "line 2: lower '' is no finite decimal number (accepted: as in 2, -0.25 or 1.5e-3)"},
    {"infinity", "t,lower,upper\n1,0,inf\n",
     "line 2: upper 'inf' is no finite decimal number (accepted: as in 2, -0.25 or 1.5e-3)"},
    {"not a number at all", "t,lower,upper\nnan,0,1\n",
     "line 2: t 'nan' is no finite decimal number (accepted: as in 2, -0.25 or 1.5e-3)"},
    {"beyond the doubles", "t,lower,upper\n1,0,1e400\n",
     "line 2: upper '1e400' is no finite decimal number (accepted: as in 2, -0.25 or 1.5e-3)"},
    {"hexadecimal", "t,lower,upper\n0x1,0,1\n",
     "line 2: t '0x1' is no finite decimal number (accepted: as in 2, -0.25 or 1.5e-3)"},
    {"a control byte", "t,lower,upper\n1,0\x01,1\n",
     "line 2: lower '0?' is no finite decimal number (accepted: as in 2, -0.25 or 1.5e-3)"},
    {"lower above upper", "t,lower,upper\n1,0,1\n\n2,0.3,0.2\n",
     "line 4: lower 0.3 is above upper 0.2; lower <= upper is required"},
    {"lower above upper, one double", "t,lower,upper\n1,0.10000000000000000001,0.1\n",
     "line 2: lower 0.10000000000000000001 is above upper 0.1; lower <= upper is required"},
    {"negative bounds above, one double", "t,lower,upper\n1,-0.1,-0.10000000000000000001\n",
     "line 2: lower -0.1 is above upper -0.10000000000000000001; lower <= upper is required"},
    {"lower above upper far below the doubles",
     "t,lower,upper\n1,0.02e-99999999999999999999,1e-100000000000000000001\n",
     "line 2: lower 0.02e-99999999999999999999 is above upper 1e-100000000000000000001; lower <= "
     "upper is required"},
    {"an upper bound beyond what the data view frames", "t,lower,upper\n1,0,1.0000001e36\n",
     "line 2: upper 1.0000001e36 is beyond the range of measurements, -1e36 to 1e36 (what the "
     "data view can frame)"},
    {"a time beyond what the data view frames", "t,lower,upper\n-2e36,0,1\n",
     "line 2: t -2e36 is beyond the range of measurements, -1e36 to 1e36 (what the data view can "
     "frame)"},
    {"a byte order mark after the header",
     "t,lower,upper\n\xEF\xBB\xBF"
     "1,0,1\n",
     "line 2: t '???1' is no finite decimal number (accepted: as in 2, -0.25 or 1.5e-3)"},
    {"10 001 rows", manyRows(10001),
     "line 10002: more than 10000 measurements; at most that many are accepted"},
};

TEST(ModelMeasurements, ReadsCsv) {
  for (const Case& c : kFiles) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(c.csv), c.outcome);
  }
  // The largest count accepted; 10001 rows, one more, are among the refused files.
  EXPECT_TRUE(parseMeasurements(manyRows(10000)).ok());
}

TEST(ModelMeasurements, RefusesWithTheLine) {
  for (const Case& c : kBadFiles) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(c.csv), "error: " + c.outcome);
  }
}

// A bound keeps its text and is enclosed by the doubles around it.
TEST(ModelMeasurements, BoundsAreEnclosed) {
  const Result<std::vector<Measurement>> r = parseMeasurements("t,lower,upper\n0.1,-0.2,0.75\n");
  // Stops the test on a refusal, since the lines below need a value and its first row.
  ASSERT_TRUE(r.ok());
  const Measurement& m = r.value()[0];
  // Neither 0.1 nor -0.2 is a finite binary fraction, so no double equals them and the doubles on
  // either side must differ. 0.75 is 3/4, itself a double, so down and up must both be exactly
  // that.
  EXPECT_LT(m.t.down, m.t.up);
  EXPECT_LT(m.lower.down, m.lower.up);
  EXPECT_EQ(m.lower.nearest, -0.2);
  EXPECT_EQ(m.upper.down, 0.75);
  EXPECT_EQ(m.upper.up, 0.75);
}

TEST(ModelProblem, BuiltInProblem) {
  const Problem p = builtInProblem();
  EXPECT_EQ(p.model.text, kBuiltInModel);
  EXPECT_EQ(rows(p.measurements),
            "1 [0, 0.2]\n2 [0.3, 2]\n3 [0.3, 2]\n4 [0.1, 0.2]\n5 [0.4, 2]\n6 [-1, 0.1]\n");
  EXPECT_EQ(p.prior.p1Lower, -2);
  EXPECT_EQ(p.prior.p1Upper, 8);
  // Exact comparison works for 0.01 too, if the prior was set from the same decimal: both round to
  // the same double.
  EXPECT_EQ(p.prior.p2Lower, 0.01);
  EXPECT_EQ(p.prior.p2Upper, 3);
}

TEST(ModelProblem, MakeProblemChecksItsParts) {
  const Problem b = builtInProblem();
  // Hides the Case above inside this test: the input here is a count and a prior, not a CSV text.
  struct Case {
    const char* name;
    std::size_t measurements;
    Prior prior;
    const char* error;  // empty: accepted
  };
  // Each refused case spoils one part and leaves the others as built in, so the message can come
  // from that part alone. A prior is not refused for its sign: p2 from -3 to -1 has width 2 and is
  // accepted.
  const Case cases[] = {
      {"the built-in parts", 6, b.prior, ""},
      {"a prior below 0, for a model that allows it", 1, {-2, 8, -3, -1}, ""},
      {"no measurement", 0, b.prior,
       "the problem has 0 measurements; from 1 to 10000 are accepted"},
      {"10 001 measurements", 10001, b.prior,
       "the problem has 10001 measurements; from 1 to 10000 are accepted"},
      {"a width of 0",
       6,
       {1, 1, 0.01, 3},
       "the prior needs finite bounds and widths above 0 for p1 and p2"},
      {"bounds the wrong way",
       6,
       {-2, 8, 3, 0.01},
       "the prior needs finite bounds and widths above 0 for p1 and p2"},
      {"an infinite bound",
       6,
       {-2, INFINITY, 0.01, 3},
       "the prior needs finite bounds and widths above 0 for p1 and p2"},
      {"not a number",
       6,
       {-2, 8, NAN, 3},
       "the prior needs finite bounds and widths above 0 for p1 and p2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copies of one measurement are enough, as only their number matters here; repeated times must
    // therefore be accepted.
    std::vector<Measurement> m(c.measurements, b.measurements[0]);
    const Result<Problem> r = makeProblem(b.model, m, c.prior);
    EXPECT_EQ(r.ok() ? std::string() : r.error().message, c.error);
  }
}

}  // namespace
