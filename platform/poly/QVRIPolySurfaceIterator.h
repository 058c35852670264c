#pragma once

#include <atomic>
#include <memory>

class QVRPolyMeshStore;

/// Iterator over the live vertex or triangle numbers of a poly mesh, in increasing number.
/// Reference counted: it is handed out with one reference and deleted by its last Release. It
/// keeps the mesh's storage alive and sees edits made while it runs (numbers removed ahead are
/// skipped, numbers added ahead are visited).
///
///   for (it->Begin(); !it->End(); it->Next()) use(it->Get());
class QVRIPolySurfaceIterator {
public:
  enum class Kind { Vertices, Triangles };

  QVRIPolySurfaceIterator(std::shared_ptr<const QVRPolyMeshStore> store, Kind kind);
  QVRIPolySurfaceIterator(const QVRIPolySurfaceIterator&) = delete;
  QVRIPolySurfaceIterator& operator=(const QVRIPolySurfaceIterator&) = delete;

  long AddRef();
  /// Drops one reference; deletes the iterator at 0. Returns the remaining count.
  long Release();

  /// Moves to the lowest live number.
  void Begin();
  /// Whether the iterator is past the highest live number.
  bool End() const;
  /// Moves to the next live number.
  void Next();
  /// The current number; 0 past the end or when it was removed since the last move.
  int Get() const;

private:
  ~QVRIPolySurfaceIterator();
  bool IsLive(int number) const;
  int Bound() const;
  void SkipDead();

  std::shared_ptr<const QVRPolyMeshStore> m_store;
  Kind m_kind;
  int m_current = 0;
  std::atomic<long> m_refs{1};
};

using QVRIPolySurfaceVertexIterator = QVRIPolySurfaceIterator;
using QVRIPolySurfaceTriangleIterator = QVRIPolySurfaceIterator;
