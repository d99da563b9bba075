// Pad and tab navigation: moving the pointer between the click points of
// the objects' widgets.
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "objects/manager/uKivObjectManager.h"
#include "objects/widgets/ImageLib.h"

namespace kiv {

namespace {

// The layers whose widgets give navigation points: image, message, button,
// system image, system button.
constexpr uint16_t kNavigationLayers = 1 << 1 | 1 << 2 | 1 << 3 | 1 << 7 | 1 << 8;
constexpr int64_t kNoScore = 65536;

int32_t WrappedSum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

std::vector<TKivObjectManager::TNavPoint> TKivObjectManager::CollectNavPoints(int32_t kindMask) const {
  std::vector<TNavPoint> points;
  for (const auto& object : objects_) {
    if (!InLayerSet(*object, kNavigationLayers)) continue;
    const TImageLib* widget = object->ImageWidget();
    if (!widget) continue;
    const TImageState& state = widget->State();
    if ((state.InputMask & kindMask) == 0 || !state.Enabled || (state.ClickX == 0 && state.ClickY == 0)) continue;
    // The sum wraps as 32-bit words do: a position and click point loaded
    // from a damaged save may lie at the ends of the range.
    points.push_back({WrappedSum(state.X, state.ClickX), WrappedSum(state.Y, state.ClickY), state.TabNumber});
  }
  return points;
}

void TKivObjectManager::NavigatePad(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t maxX, int32_t maxY,
                                    int32_t kindMask, int32_t& pointX, int32_t& pointY) {
  pointX = x;
  pointY = y;
  const std::vector<TNavPoint> points = CollectNavPoints(kindMask);
  if (points.empty()) return;
  const int64_t wx = dx != 0 ? NavigationWeightA : NavigationWeightB;
  const int64_t wy = dy != 0 ? NavigationWeightA : NavigationWeightB;
  const auto weighted = [&](int64_t ex, int64_t ey) { return std::llabs(ex) * wx + std::llabs(ey) * wy; };
  int64_t score = kNoScore;
  for (const TNavPoint& p : points) {
    const int64_t ex = int64_t{p.X} - x, ey = int64_t{p.Y} - y;
    if (p.X < 0 || p.Y < 0 || p.X > maxX || p.Y > maxY) continue;
    if (std::llabs(ex) < 4 && std::llabs(ey) < 4) continue;  // the point the pointer is on
    if (ex * dx < 0 || ey * dy < 0 || std::llabs(ex * dx + ey * dy) < 4) continue;  // behind, or not ahead
    const bool aligned = (dx != 0 && std::llabs(ey) < 3) || (dy != 0 && std::llabs(ex) < 3);
    if (aligned && (std::llabs(ey) + std::llabs(ex)) / 4 < score) {
      score = (std::llabs(ey) + std::llabs(ex)) / 4;
      pointX = p.X;
      pointY = p.Y;
    }
    if (weighted(ex, ey) < score) {
      score = weighted(ex, ey);
      pointX = p.X;
      pointY = p.Y;
    }
  }
  if (score != kNoScore) return;
  // Nothing ahead: the nearest point overall, unless the pointer is already
  // close to it.
  for (const TNavPoint& p : points) {
    const int64_t s = weighted(int64_t{p.X} - x, int64_t{p.Y} - y);
    if (s < score) {
      score = s;
      pointX = p.X;
      pointY = p.Y;
    }
  }
  if (score < 50) {
    pointX = x;
    pointY = y;
  }
}

void TKivObjectManager::NavigateTab(int32_t x, int32_t y, int32_t step, int32_t, int32_t, int32_t kindMask,
                                    int32_t& pointX, int32_t& pointY) {
  pointX = x;
  pointY = y;
  const std::vector<TNavPoint> points = CollectNavPoints(kindMask);
  const int32_t n = static_cast<int32_t>(points.size());
  if (n == 0) return;
  // Tab order; equal numbers keep the order of the list.
  std::vector<int32_t> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  for (int32_t i = 0; i < n - 1; ++i)
    for (int32_t j = 0; j < n - 1 - i; ++j)
      if (points[size_t(order[size_t(j)])].Tab > points[size_t(order[size_t(j + 1)])].Tab)
        std::swap(order[size_t(j)], order[size_t(j + 1)]);
  const auto at = [&](int32_t k) -> const TNavPoint& { return points[size_t(order[size_t(k)])]; };
  const auto take = [&](int32_t k) {
    pointX = at(k).X;
    pointY = at(k).Y;
  };

  int32_t current = -1;
  for (int32_t k = 0; k < n && current < 0; ++k)
    if (std::abs(int64_t{at(k).X} - x) < 2 && std::abs(int64_t{at(k).Y} - y) < 2) current = k;
  if (current < 0 || n == 1) {
    int64_t best = 16777215;
    for (int32_t k = 0; k < n; ++k) {
      const double ex = double(at(k).X) - x, ey = double(at(k).Y) - y;
      const int64_t distance = static_cast<int64_t>(std::sqrt(ex * ex + ey * ey));
      if (distance < best) {
        best = distance;
        take(k);
      }
    }
    return;
  }
  const auto wrap = [n](int64_t k) { return static_cast<int32_t>(((k % n) + n) % n); };
  if (step != 100 && step != -100) {
    take(wrap(int64_t{current} + step));
    return;
  }
  const int32_t direction = step > 0 ? 1 : -1;
  const auto group = [&](int32_t k) { return at(k).Tab - at(k).Tab % 100; };
  int32_t reached = -1;
  for (int32_t moves = 1, k = current; moves <= n; ++moves) {
    k = wrap(int64_t{k} + direction);
    if (group(k) != group(current)) {
      reached = k;
      break;
    }
  }
  if (reached < 0) {  // one hundred only: as a single step
    take(wrap(int64_t{current} + direction));
    return;
  }
  // Back to the first point of the reached point's hundred.
  int32_t first = reached;
  for (int32_t moves = 1; moves < n && group(wrap(int64_t{first} - 1)) == group(reached); ++moves)
    first = wrap(int64_t{first} - 1);
  take(first);
}

}  // namespace kiv
