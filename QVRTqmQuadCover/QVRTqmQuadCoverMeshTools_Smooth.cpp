/*
 * Finds one rotation angle per triangle that aligns neighbouring direction pairs while holding
 * them near their start where the two curvature weights differ. SmoothAngles builds neighbour
 * lists, weights and the energy, then hands them to the minimiser. MinimizeLbfgs chooses a search
 * direction, LineSearch looks for a step along it, and Step proposes the trial lengths. Every
 * energy call returns a value and overwrites the slope vector, so x, f and g must be kept as a set
 * describing one point.
 */
#include "QVRTqmQuadCoverTools.h"

#include "QVRTqmQuadCoverPrint.h"

#include "QVRIPolyMesh.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace {
using Energy = std::function<double(const std::vector<double>&, std::vector<double>&)>;

double Dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

// One safeguarded step of the More-Thuente line search: updates the interval of uncertainty
// (stx, sty) and proposes the next trial step.
void Step(double& stx, double& fx, double& dx, double& sty, double& fy, double& dy, double& stp, double fp,
          double dp, bool& brackt, double stpmin, double stpmax) {
  // Dividing by |dx| leaves the sign alone: a negative result means the slope changed sign between
  // stx and stp. dx must not be zero.
  const double sgnd = dp * (dx / std::fabs(dx));
  double stpf = stp;
  bool bound = false;
  // First case: the trial is higher than the best point, so a minimum lies between them. For 2x^2
  // - x with stx = 0 and stp = 1, the cubic and the quadratic estimates both give 0.25, the true
  // minimum. When they differ, the cubic is used if it is nearer stx, otherwise their midpoint.
  if (fp > fx) {
    bound = true;
    const double theta = 3.0 * (fx - fp) / (stp - stx) + dx + dp;
    const double s = std::max({std::fabs(theta), std::fabs(dx), std::fabs(dp)});
    // Scaling by s keeps the squares from overflowing, and the clamp to 0 keeps rounding from
    // producing the root of a negative number.
    double gamma = s * std::sqrt(std::max(0.0, (theta / s) * (theta / s) - (dx / s) * (dp / s)));
    if (stp < stx) gamma = -gamma;
    const double p = (gamma - dx) + theta, q = ((gamma - dx) + gamma) + dp;
    const double stpc = stx + (p / q) * (stp - stx);
    const double stpq = stx + ((dx / ((fx - fp) / (stp - stx) + dx)) / 2.0) * (stp - stx);
    stpf = std::fabs(stpc - stx) < std::fabs(stpq - stx) ? stpc : stpc + (stpq - stpc) / 2.0;
    brackt = true;
  } else if (sgnd < 0.0) {
    // Second case: a lower value but the opposite slope, so the minimum has been passed. Slopes of
    // -1.2 at 0 and 0.8 at 1 put the secant estimate at 0.6; the estimate farther from stp is
    // taken.
    const double theta = 3.0 * (fx - fp) / (stp - stx) + dx + dp;
    const double s = std::max({std::fabs(theta), std::fabs(dx), std::fabs(dp)});
    double gamma = s * std::sqrt(std::max(0.0, (theta / s) * (theta / s) - (dx / s) * (dp / s)));
    if (stp > stx) gamma = -gamma;
    const double p = (gamma - dp) + theta, q = ((gamma - dp) + gamma) + dx;
    const double stpc = stp + (p / q) * (stx - stp);
    const double stpq = stp + (dp / (dp - dx)) * (stx - stp);
    stpf = std::fabs(stpc - stp) > std::fabs(stpq - stp) ? stpc : stpq;
    brackt = true;
  } else if (std::fabs(dp) < std::fabs(dx)) {
    // Third case: lower, same slope sign, flattening. The cubic may have no minimum ahead, and
    // then the limit stands in for it. Inside a bracket the nearer estimate is taken, otherwise
    // the farther one, to extend the search.
    bound = true;
    const double theta = 3.0 * (fx - fp) / (stp - stx) + dx + dp;
    const double s = std::max({std::fabs(theta), std::fabs(dx), std::fabs(dp)});
    double gamma = s * std::sqrt(std::max(0.0, (theta / s) * (theta / s) - (dx / s) * (dp / s)));
    if (stp > stx) gamma = -gamma;
    const double p = (gamma - dp) + theta, q = (gamma + (dx - dp)) + gamma;
    const double r = p / q;
    double stpc;
    if (r < 0.0 && gamma != 0.0) stpc = stp + r * (stx - stp);
    else stpc = stp > stx ? stpmax : stpmin;
    const double stpq = stp + (dp / (dp - dx)) * (stx - stp);
    if (brackt) stpf = std::fabs(stp - stpc) < std::fabs(stp - stpq) ? stpc : stpq;
    else stpf = std::fabs(stp - stpc) > std::fabs(stp - stpq) ? stpc : stpq;
  } else {
    // Fourth case: lower and not flattening. A bracket allows a cubic fit towards sty; without one
    // the step jumps to the limit.
    if (brackt) {
      const double theta = 3.0 * (fp - fy) / (sty - stp) + dy + dp;
      const double s = std::max({std::fabs(theta), std::fabs(dy), std::fabs(dp)});
      double gamma = s * std::sqrt(std::max(0.0, (theta / s) * (theta / s) - (dy / s) * (dp / s)));
      if (stp > sty) gamma = -gamma;
      const double p = (gamma - dp) + theta, q = ((gamma - dp) + gamma) + dy;
      stpf = stp + (p / q) * (sty - stp);
    } else {
      stpf = stp > stx ? stpmax : stpmin;
    }
  }
  // The ends move after the estimate, since the formulas above need the old ones. stx keeps the
  // lowest value seen, and sty takes the higher trial or, on a slope change, the former stx.
  if (fp > fx) {
    sty = stp; fy = fp; dy = dp;
  } else {
    if (sgnd < 0.0) { sty = stx; fy = fx; dy = dx; }
    stx = stp; fx = fp; dx = dp;
  }
  stpf = std::clamp(stpf, stpmin, stpmax);
  stp = stpf;
  if (brackt && bound) {
    // Limits the step to 66% of the way to sty: with ends 0 and 1, a proposal of 0.9 becomes 0.66.
    const double mid = stx + 0.66 * (sty - stx);
    stp = sty > stx ? std::min(mid, stp) : std::max(mid, stp);
  }
}

// More-Thuente line search along s from x (f, g at x); true when the strong Wolfe conditions hold.
bool LineSearch(const Energy& energy, std::vector<double>& x, double& f, std::vector<double>& g,
                const std::vector<double>& s, double& stp) {
  const double ftol = 1e-4, gtol = 0.9, xtol = 5e-14, stpmin = 1e-20, stpmax = 1e20;
  const int maxfev = 20;
  const double dginit = Dot(g, s);
  // s must point downhill; otherwise the search gives up before evaluating, leaving x, f and g as
  // they were.
  if (dginit >= 0.0) return false;
  bool brackt = false, stage1 = true;
  const double finit = f, dgtest = ftol * dginit;
  double width = stpmax - stpmin, width1 = width / 0.5;
  const std::vector<double> x0 = x;
  double stx = 0.0, fx = finit, dx = dginit, sty = 0.0, fy = finit, dy = dginit;
  for (int nfev = 0;;) {
    double stmin, stmax;
    if (brackt) {
      stmin = std::min(stx, sty);
      stmax = std::max(stx, sty);
    } else {
      stmin = stx;
      // Until a bracket exists the step may grow fast: from stx = 0 and stp = 1 the limit is 5.
      stmax = stp + 4.0 * (stp - stx);
    }
    stp = std::clamp(stp, stpmin, stpmax);
    // When the interval is used up or the last evaluation is due, the search returns to stx, so
    // that x, f and g end at the best step found.
    if ((brackt && (stp <= stmin || stp >= stmax)) || nfev >= maxfev - 1 ||
        (brackt && stmax - stmin <= xtol * stmax))
      stp = stx;
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = x0[i] + stp * s[i];
    f = energy(x, g);
    ++nfev;
    const double dg = Dot(g, s), ftest1 = finit + stp * dgtest;
    // Starting from f = 10 with slope -2, a step of 1 is accepted if f is at most 9.9998 and the
    // slope's magnitude at most 1.8.
    if (f <= ftest1 && std::fabs(dg) <= gtol * (-dginit)) return true;
    if ((brackt && (stp <= stmin || stp >= stmax)) || nfev >= maxfev ||
        (brackt && stmax - stmin <= xtol * stmax) || (stp == stpmax && f <= ftest1 && dg <= dgtest) ||
        (stp == stpmin && (f > ftest1 || dg >= dgtest)))
      return false;
    if (stage1 && f <= ftest1 && dg >= std::min(ftol, gtol) * dginit) stage1 = false;
    // While no trial has met the decrease test with a flat enough slope, Step works on the
    // function minus the sufficient-decrease line.
    if (stage1 && f <= fx && f > ftest1) {
      double fm = f - stp * dgtest, fxm = fx - stx * dgtest, fym = fy - sty * dgtest;
      double dgm = dg - dgtest, dgxm = dx - dgtest, dgym = dy - dgtest;
      Step(stx, fxm, dgxm, sty, fym, dgym, stp, fm, dgm, brackt, stmin, stmax);
      // Step may have moved stx and sty, so the line is added back at the new ends.
      fx = fxm + stx * dgtest; fy = fym + sty * dgtest;
      dx = dgxm + dgtest; dy = dgym + dgtest;
    } else {
      Step(stx, fx, dx, sty, fy, dy, stp, f, dg, brackt, stmin, stmax);
    }
    if (brackt) {
      // If the interval has not shrunk below 66% of its width two updates earlier, it is bisected
      // to force progress.
      if (std::fabs(sty - stx) >= 0.66 * width1) stp = stx + 0.5 * (sty - stx);
      width1 = width;
      width = std::fabs(sty - stx);
    }
  }
}

// Limited-memory BFGS (7 corrections); x receives the last accepted point. Returns the status:
// -1 bad parameters or failed line search, 1 small decrease, 2 small step, 4 small gradient,
// 5 too many iterations.
int MinimizeLbfgs(const Energy& energy, std::vector<double>& x) {
  const int m = 7, maxIterations = 1000;
  const double eps = 1e-3, decreaseTol = 1e-3, stepTol = 1e-3;
  const int n = static_cast<int>(x.size());
  std::vector<double> g(n);
  double f = energy(x, g);
  // With fewer than seven unknowns x is returned unchanged.
  if (n < 1 || n < m) return -1;
  if (std::sqrt(Dot(g, g)) <= eps) return 4;
  std::vector<std::vector<double>> S(m, std::vector<double>(n)), Y(m, std::vector<double>(n));
  std::vector<double> rho(m, 0.0), alpha(m, 0.0), d(n), gold(n), xold(n);
  int stored = 0, point = 0;
  double diag = 1.0;
  for (int iteration = 1;; ++iteration) {
    for (int i = 0; i < n; ++i) d[i] = -g[i];
    // Two-loop recursion over the stored corrections, newest first.
    for (int k = 0; k < stored; ++k) {
      // point is the next slot to write, so point - 1 is the newest pair; adding m keeps the index
      // non-negative. With point = 2 and k = 2 the slot is 6.
      const int j = (point - 1 - k + m) % m;
      alpha[j] = rho[j] * Dot(S[j], d);
      for (int i = 0; i < n; ++i) d[i] -= alpha[j] * Y[j][i];
    }
    for (int i = 0; i < n; ++i) d[i] *= diag;
    for (int k = stored - 1; k >= 0; --k) {
      const int j = (point - 1 - k + m) % m;
      const double beta = rho[j] * Dot(Y[j], d);
      for (int i = 0; i < n; ++i) d[i] += (alpha[j] - beta) * S[j][i];
    }
    // d is the negative slope vector in the first iteration, so this makes the first trial move of
    // length 1. Later directions carry their own scale and start from 1.
    double stp = iteration == 1 ? 1.0 / std::sqrt(Dot(g, g)) : 1.0;
    gold = g;
    xold = x;
    const double fold = f;
    if (!LineSearch(energy, x, f, g, d, stp)) {
      // f and g still belong to the abandoned trial, which is why SmoothAngles evaluates the
      // energy again.
      x = xold;  // the last accepted point
      return -1;
    }
    for (int i = 0; i < n; ++i) {
      S[point][i] = stp * d[i];
      Y[point][i] = g[i] - gold[i];
    }
    const double ys = Dot(Y[point], S[point]), yy = Dot(Y[point], Y[point]);
    // A zero product gives rho = 0, which cancels the pair in both loops of the recursion instead
    // of dividing by zero.
    rho[point] = ys != 0.0 ? 1.0 / ys : 0.0;
    if (yy > 0.0 && ys > 0.0) diag = ys / yy;
    point = (point + 1) % m;
    stored = std::min(stored + 1, m);
    if (iteration > maxIterations) return 5;
    if (std::sqrt(Dot(g, g)) <= eps) return 4;
    // The test is relative for large energies: near -500 an iteration gaining 0.5 or less ends the
    // run.
    if (fold - f <= decreaseTol * std::max({1.0, std::fabs(f), std::fabs(fold)})) return 1;
    double dxn = 0.0;
    for (int i = 0; i < n; ++i) dxn += (xold[i] - x[i]) * (xold[i] - x[i]);
    if (std::sqrt(dxn) <= stepTol) return 2;
  }
}
}  // namespace

double QVRTqmQuadCoverMeshTools::SmoothAngles(const std::vector<double>& W1, const std::vector<double>& W2,
                                              const std::vector<QVRTqmRotationBlock>& blocks, double lambda,
                                              std::vector<double>& angles) const {
  const int nt = static_cast<int>(angles.size());
  // Mismatched sizes return 0 and leave the angles unchanged.
  if (static_cast<int>(W1.size()) != nt || static_cast<int>(W2.size()) != nt ||
      static_cast<int>(blocks.size()) != nt)
    return 0.0;
  // Neighbour lists with their block angles, areas and anisotropy weights.
  std::vector<std::vector<std::pair<int, double>>> neighbours(nt);
  std::vector<double> area(nt, 0.0), weight(nt, 0.0);
  if (m_neighbourhood && m_mesh && m_neighbourhood->GetNbTriangles() == nt) {
    QVRMathPoint q0, q1, q2;
    for (int t = 1; t <= nt; ++t) {
      const int* across = m_neighbourhood->GetNeighbourTriangles(t);
      int last = 6;
      for (int j = 0; j < 3; ++j) {
        if (!across[j]) continue;
        int pos = -1;
        for (int q = 0; q < 3; ++q)
          if (static_cast<int>(blocks[t - 1][q]) == across[j]) { pos = 6 + q; break; }
        if (pos < 0) {
          QVRTqmQuadCoverAlwaysOut() << "Probleme" << "\n";
          pos = last;
        }
        last = pos;
        neighbours[t - 1].emplace_back(across[j] - 1, blocks[t - 1][pos]);
      }
      m_mesh->GetTrianglePositions(t, q0, q1, q2);
      area[t - 1] = 0.5 * (q1 - q0).Cross(q2 - q0).Norm();
      const double d = std::fabs(W1[t - 1] - W2[t - 1]);
      // Weights of 0.1 and 0.5 give 0.4 / 0.51, about 0.78 times the area. Nearly equal values
      // keep weight 0, which also avoids 0/0 when both are zero.
      if (d > 0.001) weight[t - 1] = d / std::sqrt(W1[t - 1] * W1[t - 1] + W2[t - 1] * W2[t - 1]) * area[t - 1];
    }
  }
  const Energy energy = [&](const std::vector<double>& x, std::vector<double>& g) {
    double fit = 0.0, smooth = 0.0;
    for (int i = 0; i < nt; ++i) {
      double gi = 0.0;
      for (const auto& [j, phi] : neighbours[i]) {
        // The factor 4 makes the cosine repeat every quarter turn: equal x with phi = pi/2 gives a
        // = 2 pi, the same lowest cost as a perfect match.
        const double w = (area[i] + area[j]) / 3.0, a = 4.0 * (x[i] + phi - x[j]);
        smooth -= w * std::cos(a);
        gi += 4.0 * w * std::sin(a);
      }
      // Pulls the angle towards 0, that is, towards the triangle's unrotated direction.
      fit += weight[i] * x[i] * x[i];
      g[i] = (1.0 - lambda) * 2.0 * weight[i] * x[i] + lambda * gi;
    }
    // lambda shifts the balance: 0 leaves the pull to the start, 1 leaves the alignment between
    // neighbours.
    return (1.0 - lambda) * fit + lambda * smooth;
  };
  const auto start = std::chrono::steady_clock::now();
  std::vector<double> x = angles, g(nt);
  // The status is not used: even after a failed line search x holds the last accepted point, and
  // that is what goes into angles.
  MinimizeLbfgs(energy, x);
  const double f = energy(x, g);
  QVRTqmQuadCoverAlwaysOut() << " ========  energy = " << f << "\n";
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  QVRTqmQuadCoverAlwaysOut() << "\n" << " Temps Pour minimiser = " << seconds << "\n" << "\n";
  angles = x;
  return f;
}
