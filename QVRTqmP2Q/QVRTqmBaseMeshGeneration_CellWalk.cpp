// Cell walk of the flow-intersection graph: from a node of a gradient flow, along it to the next
// node, onto the crossing iso flow for one node, back onto the gradient flow crossing there in the
// opposite direction, and so on until the walk comes back to its start.
//
//      M3 <------ M2        gradient flow k'  (walked backwards)
//      |           ^
//      v           |        iso flows (walked one node each)
//      M0 ------> M1        gradient flow k   (walked forwards from the start M0)

#include "QVRTqmBaseMeshGeneration.h"

#include "QVRTqmFlowGeometry.h"

#include "QVRGeoFactory.h"

#include <algorithm>

namespace {

constexpr int kGradient = 0;
constexpr int kIso = 1;

}  // namespace

// What one walk carries from step to step.
struct QVRTqmBaseMeshGeneration::WalkState {
  struct Record {
    int turns, flow, direction, entry, crossingField, position, family;
  };

  double res = 0.0;
  QVRMathPoint start;
  int startIso = -1;
  unsigned char* positionMarks = nullptr;
  int positionCount = 0;
  QVRRawCollint* cell = nullptr;
  QVRRawCollint* junctions = nullptr;
  unsigned char* touched = nullptr;

  // Current flow: its family, flow index, 1-based entry in the family's kept list and position in
  // that entry's node list; the node reached lies at position + direction.
  int family = kGradient;
  int flow = -1;
  int entry = 0;
  int position = 0;
  int direction = 1;
  int crossingField = 3;
  int turns = 1;
  int node = 0;
  // Position the last step started from.
  int remembered = 0;
  bool outbound = true;
  bool stop = false;
  bool validStep = true;
  bool constraintMet = false;
  bool keepFirst = true;
  bool keepSecond = true;
  bool startOnConstraint = false;
  bool borderIso = false;
  bool drop = false;
  std::vector<Record> history;
  QVRRawCollint passed;
  // Steps left before the walk gives up: a rewind can come back to a step it has already taken.
  int budget = 4096;

  int Other() const { return family == kGradient ? kIso : kGradient; }
};

namespace {

enum class Next { Loop, Turn, Rewind, EndCheck, End, EndNoFirstTest };

}  // namespace

// Node data.

int QVRTqmBaseMeshGeneration::NodeField(int node, int field) const {
  const int w = m_nodes.recordWidth;
  if (node < 1 || w * node > m_nodes.records.Size()) return -1;
  return m_nodes.records[w * (node - 1) + field];
}

int QVRTqmBaseMeshGeneration::NodeType(int node) const { return NodeField(node, 1); }

int QVRTqmBaseMeshGeneration::ConstraintMark(int node) const {
  return node >= 1 && node <= static_cast<int>(m_nodes.constraintMarks.size()) ? m_nodes.constraintMarks[node - 1] : 0;
}

int QVRTqmBaseMeshGeneration::HoleFillMark(int node) const {
  return node >= 1 && node <= m_nodes.holeFillMarks.Size() ? m_nodes.holeFillMarks[node] : 0;
}

int QVRTqmBaseMeshGeneration::GetNodeOtherIndex(int node) const {
  const int type = NodeType(node);
  if (type == 2 || type == 4) return NodeField(node, 3);
  if (type == 5 || type == 6) return NodeField(node, 2);
  return -1;
}

void QVRTqmBaseMeshGeneration::GetNodeAsDoubles(int node, double xyz[3]) const {
  const QVRMathPoint p = m_nodes.GetNode(node);
  p.GetCoord(xyz);
}

bool QVRTqmBaseMeshGeneration::IsNodeOnListedFlow(int node) const {
  if (node < 1 || node > NodeCount()) return false;
  const int type = NodeType(node), first = NodeField(node, 2), second = NodeField(node, 3);
  auto onConstraint = [this](int f) { return m_constraintKept.Locate(f) != 0; };
  switch (type) {
    case 1: return IsGradientBorderSeeded(first) || IsIsoBorderSeeded(second);
    case 2: return IsGradientBorderSeeded(first) || onConstraint(second);
    case 3: return IsIsoBorderSeeded(first) || IsGradientBorderSeeded(second);
    case 4: return IsIsoBorderSeeded(first) || onConstraint(second);
    case 5: return onConstraint(first) || IsGradientBorderSeeded(second);
    case 6: return onConstraint(first) || IsIsoBorderSeeded(second);
    default: return false;
  }
}

void QVRTqmBaseMeshGeneration::FindNodeOnList(double tolerance, const QVRRawCollint& nodes, const QVRMathPoint& point,
                                              int& position) const {
  position = 0;
  const int count = NodeCount();
  const double limit = tolerance * tolerance;
  for (int p = 1; p <= nodes.Size(); ++p) {
    if (nodes[p] > count || nodes[p] < 1) return;
    if (m_nodes.GetNode(nodes[p]).SquareDistanceTo(point) < limit) {
      position = p;
      return;
    }
  }
}

const QVRRawCollint& QVRTqmBaseMeshGeneration::KeptList(int family) const {
  return family == kGradient ? m_grdKept : m_isoKept;
}

const std::vector<QVRRawCollint>& QVRTqmBaseMeshGeneration::NodeLists(int family) const {
  return m_nodes.nodeLists[family == kGradient ? QVRTqmIntersectGradient : QVRTqmIntersectIso];
}

bool QVRTqmBaseMeshGeneration::IsFamilyFlowClosed(int family, int flow) const {
  const QVRTqmFlowSetPtr& set = family == kGradient ? m_grdFlows : m_isoFlows;
  return set && m_factory && IsFlowClosed(m_factory->GetResolution(0), flow, *set);
}

void QVRTqmBaseMeshGeneration::GetNeighbourNodesOnGradientFlow(int flow, int position, int entry, int step, int& next,
                                                               int& previous) const {
  next = previous = 0;
  const std::vector<QVRRawCollint>& lists = NodeLists(kGradient);
  if (!m_factory || entry < 1 || entry > static_cast<int>(lists.size())) return;
  const QVRRawCollint& list = lists[entry - 1];
  const int size = list.Size();
  const bool closed = IsFamilyFlowClosed(kGradient, flow);
  int n = position + step, p = position - step;
  if (n > size && closed) n = 1;
  if (p < 1 && closed) p = size - 1;
  if (n >= 1 && n <= size) next = list[n];
  if (p >= 1 && p <= size) previous = list[p];
}

void QVRTqmBaseMeshGeneration::CheckEndOfNodeList(double, int direction, int flow, int entry,
                                                  const std::vector<QVRRawCollint>& lists, int family, int& position,
                                                  unsigned char& end) const {
  end = 0;
  const QVRRawCollint& kept = KeptList(family);
  if (!kept.Locate(flow) || entry < 1 || entry > kept.Size() || entry > static_cast<int>(lists.size())) {
    end = 1;
    return;
  }
  const int size = lists[entry - 1].Size();
  if (IsFamilyFlowClosed(family, flow)) {
    if (position + direction < 1) position = size;
    if (position + direction > size) position = 1;
  }
  if (position + direction < 1 || position + direction > size) end = 1;
}

bool QVRTqmBaseMeshGeneration::IsCellConvex(const QVRRawCollint& cell) const {
  if (!m_factory) return true;
  const double res = m_factory->GetResolution(0);
  const int n = cell.Size();
  std::vector<QVRMathVector> normals(n);
  for (int i = 1; i <= n; ++i) {
    const QVRMathPoint p = m_nodes.GetNode(cell[i == 1 ? n : i - 1]);
    const QVRMathPoint q = m_nodes.GetNode(cell[i]);
    const QVRMathPoint r = m_nodes.GetNode(cell[i == n ? 1 : i + 1]);
    QVRMathVector w = (q - p).Cross(r - q);
    if (w.Norm() > res * res)
      w.Normalize();
    else
      w = QVRMathVector();
    normals[i - 1] = w;
  }
  for (int i = 0; i + 1 < n; ++i)
    if (normals[i].Dot(normals[i + 1]) < 0.0) return false;
  return true;
}

// The walk.

void QVRTqmBaseMeshGeneration::WalkCell(int entry, int position, unsigned char* startMarks,
                                        unsigned char* positionMarks, int positionCount, QVRRawCollint& cell,
                                        QVRRawCollint& junctions, unsigned char& touched) {
  cell.RemoveAll();
  junctions.RemoveAll();
  touched = 0;
  if (!m_factory) return;
  const std::vector<QVRRawCollint>& gradientLists = NodeLists(kGradient);
  if (entry < 1 || entry > static_cast<int>(gradientLists.size()) || entry > m_grdKept.Size()) return;
  const QVRRawCollint& startList = gradientLists[entry - 1];
  if (position < 1 || position > startList.Size()) return;
  const int start = startList[position];
  if (start < 1 || start > NodeCount()) return;

  WalkState s;
  s.res = m_factory->GetResolution(0);
  s.start = m_nodes.GetNode(start);
  s.startIso = NodeField(start, 3);
  s.positionMarks = positionMarks;
  s.positionCount = positionCount;
  s.cell = &cell;
  s.junctions = &junctions;
  s.touched = &touched;
  s.flow = m_grdKept[entry];
  s.entry = entry;
  s.position = position;
  const bool isoClosed = IsFamilyFlowClosed(kIso, s.startIso);
  if (isoClosed && IsIsoClosedConstraint(s.startIso)) {
    WalkClosedIsoCells(s, entry, position, start, cell);
    return;
  }
  s.borderIso = !isoClosed && IsIsoBorderSeeded(s.startIso);
  if (ConstraintMark(start) == 1) {
    if (position == 1)
      s.startOnConstraint = true;
    else
      s.stop = true;
  }
  if (!TakeStart(entry, start, startMarks)) return;
  WalkPushHistory(s);
  cell.Append(start);
  touched = IsNodeOnListedFlow(start) ? 1 : 0;
  s.node = start;
  const Next next = static_cast<Next>(WalkSteps(s, s.stop ? static_cast<int>(Next::End) : static_cast<int>(Next::Loop)));
  WalkEnding(s, next == Next::End, cell);
}

// A start is used once, unless it also lies on one of the three gradient lists before or after
// its own, from each of which it may start again.
bool QVRTqmBaseMeshGeneration::TakeStart(int entry, int start, unsigned char* startMarks) const {
  const std::vector<QVRRawCollint>& lists = NodeLists(kGradient);
  auto onNearbyList = [&](int from, int to) {
    for (int k = from; k <= to; ++k)
      if (k >= 1 && k <= static_cast<int>(lists.size()) && k != entry && lists[k - 1].Locate(start)) return true;
    return false;
  };
  if (onNearbyList(entry + 1, std::min(entry + 3, m_grdKept.Size())) || onNearbyList(entry - 3, entry - 1))
    startMarks[start - 1] = 0;
  if (startMarks[start - 1]) return false;
  startMarks[start - 1] = 1;
  return true;
}

// Runs the steps from `first` until an ending; the ending reached.
int QVRTqmBaseMeshGeneration::WalkSteps(WalkState& s, int first) {
  Next next = static_cast<Next>(first);
  while (next != Next::End && next != Next::EndNoFirstTest) {
    if (--s.budget < 0) return static_cast<int>(Next::End);
    switch (next) {
      case Next::Loop: next = static_cast<Next>(WalkLoop(s)); break;
      case Next::Turn: next = static_cast<Next>(WalkTurn(s)); break;
      case Next::Rewind: next = WalkRewind(s) ? Next::Loop : Next::Turn; break;
      case Next::EndCheck: next = static_cast<Next>(WalkEndCheck(s)); break;
      default: next = Next::End; break;
    }
  }
  return static_cast<int>(next);
}

void QVRTqmBaseMeshGeneration::WalkPushHistory(WalkState& s) const {
  s.history.push_back({s.turns, s.flow, s.direction, s.entry, s.crossingField, s.position, s.family});
}

// Loop step 1: the next node along the current flow, then steps 2 to 6.
int QVRTqmBaseMeshGeneration::WalkLoop(WalkState& s) {
  const QVRRawCollint& kept = KeptList(s.family);
  const std::vector<QVRRawCollint>& lists = NodeLists(s.family);
  if (s.entry < 1 || s.entry > kept.Size() || s.entry > static_cast<int>(lists.size()))
    return static_cast<int>(Next::End);
  const QVRRawCollint& list = lists[s.entry - 1];
  s.remembered = s.position;
  const int p = s.position + s.direction;
  if (p < 1 || p > list.Size() || list[p] > NodeCount()) return static_cast<int>(Next::End);
  const int node = list[p];
  if (s.borderIso && NodeField(node, s.crossingField) == s.startIso && (p == 1 || p == list.Size())) s.stop = true;
  if (node < 1) return static_cast<int>(Next::End);
  s.validStep = true;
  s.node = node;
  return WalkProcessNode(s, false);
}

// Loop steps 2 to 6 on the node reached (s.node): pass-through of constraint nodes, closure,
// revisit, and the node joining the cell. In a turn-out step every ending skips the first
// keep-flag test.
int QVRTqmBaseMeshGeneration::WalkProcessNode(WalkState& s, bool turnOut) {
  const Next end = turnOut ? Next::EndNoFirstTest : Next::End;
  QVRRawCollint& cell = *s.cell;
  const QVRRawCollint& list = NodeLists(s.family)[s.entry - 1];
  const bool closed = IsFamilyFlowClosed(s.family, s.flow);
  bool passedThrough = false;
  while (ConstraintMark(s.node) == 1) {
    passedThrough = true;
    s.passed.Append(s.node);
    s.constraintMet = true;
    s.position += s.direction;
    if (closed) {
      if (s.position + s.direction > list.Size()) s.position = 0;
      if (s.position + s.direction < 1) s.position = list.Size();
    }
    const int p = s.position + s.direction;
    if (p < 1 || p > list.Size()) {
      if (HoleFillMark(cell[1]) == 0) s.validStep = false;
      break;
    }
    const int next = list[p];
    if (next < 1 || next > NodeCount()) break;
    WalkPushHistory(s);
    if (!cell.Locate(s.node)) cell.Append(s.node);
    s.node = next;
    if (ConstraintMark(next) == 2) s.passed.Append(next);
  }
  if (passedThrough && s.startOnConstraint) return static_cast<int>(end);
  if (m_nodes.GetNode(s.node).SquareDistanceTo(s.start) < s.res * s.res) return static_cast<int>(end);
  if (!*s.touched && IsNodeOnListedFlow(s.node)) *s.touched = 1;
  if (const int place = cell.Locate(s.node)) {
    if (turnOut || !s.stop) return WalkFinishOnRevisit(s, place);
    return static_cast<int>(s.validStep ? Next::Turn : Next::Rewind);
  }
  WalkPushHistory(s);
  if (s.validStep) {
    cell.Append(s.node);
    return static_cast<int>(Next::Turn);
  }
  int before = 0;
  for (int k = cell.Size(); k >= 1 && !before; --k)
    if (ConstraintMark(cell[k]) == 1) before = k;
  if (before)
    cell.InsertAt(before, s.node);
  else
    cell.Append(s.node);
  return static_cast<int>(Next::Rewind);
}

// The walk met a node of its cell again, at `place`: the nodes from there on close a loop along
// the flows, and that loop is the cell. The nodes before it lead into the loop; joining them to it
// would give a side that runs along no flow, over a neighbouring cell.
int QVRTqmBaseMeshGeneration::WalkFinishOnRevisit(WalkState& s, int place) {
  QVRRawCollint& cell = *s.cell;
  if (s.constraintMet) return static_cast<int>(Next::End);
  QVRRawCollint kept;
  for (int k = place; k <= cell.Size(); ++k) kept.Append(cell[k]);
  cell = kept;
  QVRRawCollint junctions;
  for (int j : s.junctions->Vector())
    if (j >= place) junctions.Append(j - place + 1);
  *s.junctions = junctions;
  return static_cast<int>(Next::EndNoFirstTest);
}

bool QVRTqmBaseMeshGeneration::WalkRewind(WalkState& s) {
  if (s.history.size() <= 2) return false;
  const WalkState::Record r = s.history[s.history.size() - 2];
  s.turns = r.turns;
  s.flow = r.flow;
  s.direction = r.direction;
  s.entry = r.entry;
  s.crossingField = r.crossingField;
  s.family = r.family;
  s.position = r.position + r.direction;
  s.outbound = r.crossingField != 2;
  return true;
}

// The turn at the node reached: onto the crossing flow, or straight on at a T-junction.
int QVRTqmBaseMeshGeneration::WalkTurn(WalkState& s) {
  const int other = s.Other();
  int crossing = NodeField(s.node, s.crossingField);
  int entry = KeptList(other).Locate(crossing);
  if (entry == 0 || entry > static_cast<int>(NodeLists(other).size())) return static_cast<int>(Next::End);
  int q = 0;
  const QVRMathPoint here = m_nodes.GetNode(s.node);
  FindNodeOnList(s.res, NodeLists(other)[entry - 1], here, q);
  if (q == 0) return static_cast<int>(Next::End);
  const int size = NodeLists(other)[entry - 1].Size();
  if (IsFamilyFlowClosed(other, crossing)) {
    if (q + s.direction < 1) q = size;
    if (q + s.direction > size) q = 1;
  }
  bool atEnd = s.direction > 0 ? q + 1 > size : q - 1 < 1;
  bool switched = false;
  if (s.outbound && !s.stop && s.family == kGradient) {
    // Beside a border-seeded gradient flow the walk may go back along a neighbour gradient flow
    // through the same node.
    const int last = std::min(s.entry + 3, m_grdKept.Size());
    bool border = false;
    for (int e = s.entry; e <= last; ++e) border = border || IsGradientBorderSeeded(m_grdKept[e]);
    int through = 0;
    for (int e = s.entry + 1; border && e <= last; ++e)
      if (e <= static_cast<int>(NodeLists(kGradient).size()) && NodeLists(kGradient)[e - 1].Locate(s.node)) through = e;
    if (through) {
      crossing = m_grdKept[through];
      entry = m_grdKept.Locate(crossing);
      FindNodeOnList(s.res, NodeLists(kGradient)[entry - 1], here, q);
      if (q == 0) return static_cast<int>(Next::End);
      s.turns = 2;
      s.outbound = false;
      s.stop = false;
      atEnd = false;
      switched = true;
    }
  }
  if (atEnd) return WalkJunction(s, crossing);
  if (!s.outbound || s.stop || switched) return WalkTurnBack(s, crossing, entry, q, s.family);
  return WalkTurnOut(s, crossing, entry, q);
}

// The crossing flow ends at the node: stop along the border, else go straight on and note the
// node's place for the face listing.
int QVRTqmBaseMeshGeneration::WalkJunction(WalkState& s, int crossing) {
  if (JunctionStops(s.family, s.flow, crossing)) {
    s.stop = true;
    return static_cast<int>(Next::EndCheck);
  }
  s.junctions->Append(s.cell->Size());
  s.turns = s.family == kGradient ? 1 : 2;
  s.crossingField = s.family == kGradient ? 3 : 2;
  s.position = s.remembered + s.direction;
  if (s.family == kGradient) {
    if (s.position > s.positionCount) return static_cast<int>(Next::End);
    if (s.position >= 1) s.positionMarks[s.position - 1] = 1;
  }
  s.outbound = s.family == kGradient;
  return static_cast<int>(Next::EndCheck);
}

// At a T-junction the walk cannot usefully go straight on along a flow that lies on the border,
// nor past the end of a flow that does: either flow being border-seeded stops it.
bool QVRTqmBaseMeshGeneration::JunctionStops(int family, int flow, int crossing) const {
  if (family == kGradient) return IsGradientBorderSeeded(flow) || IsIsoBorderSeeded(crossing);
  return IsIsoBorderSeeded(flow) || IsGradientBorderSeeded(crossing);
}

// Onto the crossing iso flow, and one node along it at once.
int QVRTqmBaseMeshGeneration::WalkTurnOut(WalkState& s, int crossing, int entry, int q) {
  s.keepFirst = false;
  s.family = kIso;
  s.flow = crossing;
  s.entry = entry;
  s.position = q;
  s.crossingField = 2;
  s.turns += 1;
  s.outbound = false;
  s.remembered = q;
  const QVRRawCollint& list = NodeLists(kIso)[entry - 1];
  const int p = q + s.direction;
  if (p < 1 || p > list.Size() || list[p] < 1 || list[p] > NodeCount()) return static_cast<int>(Next::EndNoFirstTest);
  s.node = list[p];
  s.validStep = true;
  const Next step = static_cast<Next>(WalkProcessNode(s, true));
  if (step == Next::End || step == Next::EndNoFirstTest) return static_cast<int>(step);
  if (step == Next::Rewind && s.history.size() > 2) {
    WalkRewind(s);
    if (s.crossingField != 2) {
      if (s.position >= 1 && s.position <= s.positionCount) s.positionMarks[s.position - 1] = 1;
      s.outbound = true;
    } else {
      s.outbound = false;
    }
    return static_cast<int>(Next::Loop);
  }
  const int gradient = NodeField(s.node, 2);
  const int back = m_grdKept.Locate(gradient);
  if (back == 0 || back > static_cast<int>(NodeLists(kGradient).size())) return static_cast<int>(Next::End);
  int at = 0;
  FindNodeOnList(s.res, NodeLists(kGradient)[back - 1], m_nodes.GetNode(s.node), at);
  if (at == 0) return static_cast<int>(Next::End);
  return WalkTurnBack(s, gradient, back, at, kIso);
}

// Back onto a gradient flow, in the opposite direction. From an iso flow (`from` kIso) a gradient
// flow that ends here leaves the walk on the iso flow, past a T-junction.
int QVRTqmBaseMeshGeneration::WalkTurnBack(WalkState& s, int crossing, int entry, int q, int from) {
  if (s.turns != 2 || s.stop) return static_cast<int>(Next::EndCheck);
  const WalkState left = s;
  s.keepSecond = false;
  s.outbound = true;
  s.direction = -s.direction;
  s.family = kGradient;
  s.flow = crossing;
  s.entry = entry;
  s.position = q;
  s.crossingField = 3;
  s.turns = 1;
  unsigned char end = 0;
  CheckEndOfNodeList(s.res, s.direction, s.flow, s.entry, NodeLists(kGradient), kGradient, s.position, end);
  if (!end || from != kIso) return static_cast<int>(Next::EndCheck);
  if (JunctionStops(kIso, left.flow, crossing)) {
    s.stop = true;
    return static_cast<int>(Next::EndCheck);
  }
  s.junctions->Append(s.cell->Size());
  s.turns = 2;
  s.direction = left.direction;
  s.family = kIso;
  s.flow = left.flow;
  s.entry = left.entry;
  s.crossingField = 2;
  s.position = left.position + left.direction;
  s.outbound = false;
  return static_cast<int>(Next::EndCheck);
}

int QVRTqmBaseMeshGeneration::WalkEndCheck(WalkState& s) {
  unsigned char end = 0;
  CheckEndOfNodeList(s.res, s.direction, s.flow, s.entry, NodeLists(s.family), s.family, s.position, end);
  if (end) s.stop = true;
  const QVRRawCollint& cell = *s.cell;
  if (!cell.IsEmpty()) {
    const int last = cell[cell.Size()];
    const int type = NodeType(last);
    const int iso = type == 1 ? NodeField(last, 3) : type == 3 ? NodeField(last, 2) : -1;
    if (iso >= 0 && IsIsoClosedConstraint(iso)) s.drop = true;
  }
  return static_cast<int>(s.stop ? Next::End : Next::Loop);
}

void QVRTqmBaseMeshGeneration::WalkEnding(WalkState& s, bool firstKeepTest, QVRRawCollint& cell) {
  cell.RemoveDuplicates();
  if ((firstKeepTest && s.keepFirst) || s.keepSecond || s.drop) cell.RemoveAll();
  m_largestFaceSize = std::max(m_largestFaceSize, cell.Size());
  QVRRawCollint kept;
  for (int node : cell.Vector()) {
    const int fill = HoleFillMark(node), mark = ConstraintMark(node);
    const bool keep = s.constraintMet ? fill == 0 || s.passed.Locate(node) || (fill == 1 && mark == 2)
                                      : fill == 0 || mark == 2;
    if (keep) kept.Append(node);
  }
  if (s.constraintMet) CutConstraintEars(kept);
  cell = kept;
}

// A closed iso flow along a closed constraint through the start: the two quads on either side of
// it, between the start's gradient flow and the next gradient flow met along the iso flow.
void QVRTqmBaseMeshGeneration::WalkClosedIsoCells(WalkState& s, int entry, int position, int start,
                                                  QVRRawCollint& cell) {
  int a = 0, b = 0;
  GetNeighbourNodesOnGradientFlow(s.flow, position, entry, 1, a, b);
  const int j = m_isoKept.Locate(s.startIso);
  if (a == 0 || b == 0 || j == 0 || j > static_cast<int>(NodeLists(kIso).size())) return;
  const QVRRawCollint& isoList = NodeLists(kIso)[j - 1];
  int q = 0;
  FindNodeOnList(s.res, isoList, s.start, q);
  q += 1;
  if (q > isoList.Size()) q = 0;
  if (q < 1) q = isoList.Size() - 1;
  if (q < 1) return;
  const int m = isoList[q];
  const int g = NodeField(m, 2);
  const int jj = m_grdKept.Locate(g);
  if (jj == 0 || jj > static_cast<int>(NodeLists(kGradient).size())) return;
  int p = 0;
  FindNodeOnList(s.res, NodeLists(kGradient)[jj - 1], m_nodes.GetNode(m), p);
  int c = 0, d = 0;
  GetNeighbourNodesOnGradientFlow(g, p, jj, 1, c, d);
  if (c == 0 || d == 0) return;
  auto quad = [](int w, int x, int y, int z) {
    QVRRawCollint q4;
    for (int n : {w, x, y, z}) q4.Append(n);
    return q4;
  };
  QVRRawCollint first = quad(start, m, c, a);
  if (!IsCellConvex(first)) first = quad(start, m, c, b);
  QVRRawCollint second = quad(start, m, d, b);
  if (!IsCellConvex(second)) second = quad(start, m, d, a);
  cell = first;
  cell.Append(-1);
  cell.Append(second);
}

namespace {

// The ears of a cell: a node on no constraint between two constraint nodes gives the triangle of
// the three, in increasing cell places, and leaves the remainder; the pair (successor, node) of an
// ear at the last place but one is kept for the remainder.
template <class Mark>
bool CutEars(const QVRRawCollint& cell, const Mark& mark, QVRRawCollint& result, QVRRawCollint& remainder,
             std::pair<int, int>& pair) {
  const int n = cell.Size();
  bool ears = false;
  for (int i = 1; i <= n; ++i) {
    const int p = cell[i == 1 ? n : i - 1], x = cell[i], s = cell[i == n ? 1 : i + 1];
    if (mark(p) == 0 || mark(x) != 0 || mark(s) == 0) continue;
    ears = true;
    const int ear[3][3] = {{x, s, p}, {s, p, x}, {p, x, s}};
    const int* triangle = i == 1 ? ear[0] : i == n ? ear[1] : ear[2];
    for (int k = 0; k < 3; ++k) result.Append(triangle[k]);
    result.Append(-1);
    if (i == n - 1) pair = {s, x};
    for (int node : {p, x, s}) remainder.RemoveValue(node);
  }
  return ears;
}

// Without ears: from every constraint node, the cell read on (twice round) up to the next
// constraint node; each piece of more than two nodes is a face.
template <class Mark>
void CutBetweenConstraintNodes(const QVRRawCollint& cell, const Mark& mark, QVRRawCollint& result) {
  const int n = cell.Size();
  for (int i = 1; i <= n; ++i) {
    if (mark(cell[i]) == 0) continue;
    QVRRawCollint piece;
    piece.Append(cell[i]);
    for (int k = 1; k < 2 * n; ++k) {
      const int node = cell[(i - 1 + k) % n + 1];
      piece.Append(node);
      if (mark(node) != 0) break;
    }
    piece.RemoveDuplicates();
    if (piece.Size() <= 2) continue;
    result.Append(piece);
    result.Append(-1);
  }
}

}  // namespace

// A cell crossed by constraint flows, split into the parts on either side of them.
void QVRTqmBaseMeshGeneration::CutConstraintEars(QVRRawCollint& cell) const {
  if (cell.Size() < 4) return;
  auto mark = [this](int node) { return ConstraintMark(node); };
  // Constraint nodes and whether they belong to two different constraint flows.
  QVRRawCollint constraintNodes;
  bool crossing = false;
  int firstFlow = -2, markedOnce = 0;
  for (int node : cell.Vector()) {
    markedOnce += mark(node) == 1 ? 1 : 0;
    if (mark(node) == 0) continue;
    constraintNodes.Append(node);
    const int flow = GetNodeOtherIndex(node);
    if (firstFlow == -2)
      firstFlow = flow;
    else if (firstFlow != -1 && flow != -1 && flow != firstFlow)
      crossing = true;
  }
  QVRRawCollint result, remainder = cell;
  std::pair<int, int> pair{0, 0};
  if (!CutEars(cell, mark, result, remainder, pair)) {
    if (markedOnce == 0) return;
    CutBetweenConstraintNodes(cell, mark, result);
    if (!result.IsEmpty()) {
      result.RemoveLast();
      cell = result;
    }
  } else {
    result.RemoveLast();
    cell = result;
    int marked = 0;
    for (int node : remainder.Vector()) marked += mark(node) != 0 ? 1 : 0;
    if (remainder.Size() > 2) {
      cell.Append(-1);
      cell.Append(remainder);
      if (marked == 1 && pair.first) {
        cell.Append(pair.first);
        cell.Append(pair.second);
      }
    }
  }
  if (crossing) {
    cell.Append(-1);
    cell.Append(constraintNodes);
  }
}
