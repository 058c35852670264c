#pragma once

#include <atomic>
#include <vector>

#include "QVRRawColl.h"

/// Partition of the triangles of a poly mesh into domains numbered from 1, filled by an operator
/// such as QVRPolyMeshComponentOper. Reference counted: made with one reference, deleted by the
/// Release that ends the last.
class QVRPolyAttributeDomains {
public:
  /// The argument is accepted for compatibility.
  explicit QVRPolyAttributeDomains(int = 0) {}
  QVRPolyAttributeDomains(const QVRPolyAttributeDomains&) = delete;
  QVRPolyAttributeDomains& operator=(const QVRPolyAttributeDomains&) = delete;

  long AddRef() { return ++m_refs; }
  /// Drops one reference; deletes the domains at 0. Returns the remaining count.
  long Release();

  int GetNbDomains() const { return static_cast<int>(m_domains.size()); }
  /// Triangles of domain d (1-based) in increasing number; an empty list outside 1..count.
  const QVRRawCollint& GetTrianglesFromDomain(int d) const;
  /// Domain of triangle t; 0 when t is in none.
  int GetDomainOfTriangle(int t) const;

  /// Empties the partition.
  void RemoveAll();
  /// New empty domain; its number.
  int AddDomain();
  /// Appends triangle t (>= 1) to domain d; false, nothing changed, for a domain outside 1..count,
  /// t below 1 or a triangle already in a domain.
  bool AddTriangle(int d, int t);

private:
  ~QVRPolyAttributeDomains() = default;

  std::vector<QVRRawCollint> m_domains;
  std::vector<int> m_domainOf;  // indexed by triangle number - 1
  std::atomic<long> m_refs{1};
};
