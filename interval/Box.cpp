/*
 * Stores a box as an owned array of intervals and provides copying, widening and halving. bisect
 * asks widestComponent where to cut and leaves the cut to bisectAt.
 */
#include "interval/Box.h"

#include <utility>

#include "interval/Arithmetic.h"

box::box(int n, bool flag) : items_(std::make_unique<Interval[]>(n)), dim(n) {
  for (int i = 1; i <= dim; ++i) {
    item(i).setNonDegenerate(flag);
  }
}

box::box(const box& source)
    : items_(std::make_unique<Interval[]>(source.dim)), empty(source.empty), dim(source.dim) {
  for (int i = 1; i <= dim; ++i) {
    item(i) = source.item(i);
  }
}

box& box::operator=(box source) noexcept {
  // The by-value copy already holds a fresh array: take it over.
  items_ = std::move(source.items_);
  empty = source.empty;
  dim = source.dim;
  return *this;
}

int box::widestComponent() const noexcept {
  int index = 1;
  // Component 1 is read without a test, so dim must be at least 1.
  double best = item(1).width();
  for (int i = 2; i <= dim; ++i) {
    const double w = item(i).width();
    if (w > best) {
      index = i;
      best = w;
    }
  }
  return index;
}

double box::maxWidth() const noexcept {
  return item(widestComponent()).width();
}

void bisectAt(const box& x, box& left, box& right, int k) {
  left = x;
  right = x;
  // The midpoint is read before either half changes, so x may be the same object as left or right.
  // [0, 4] is cut at 2, which belongs to both halves.
  const double m = x.item(k).mid();
  left.item(k).setSup(m);
  right.item(k).setInf(m);
}

void bisect(const box& x, box& left, box& right) {
  bisectAt(x, left, right, x.widestComponent());
}

box inflate(const box& x, double eps) {
  box work(x.dim, true);
  work.empty = x.empty;
  for (int i = 1; i <= x.dim; ++i) {
    work.item(i) = inflate(x.item(i), eps);
  }
  return work;
}
