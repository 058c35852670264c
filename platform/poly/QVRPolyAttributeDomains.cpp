/*
 * Keeps the partition twice, as a triangle list per domain and a domain number per triangle;
 * AddTriangle and RemoveAll change both together.
 */
#include "QVRPolyAttributeDomains.h"

long QVRPolyAttributeDomains::Release() {
  long left = --m_refs;
  if (left <= 0) delete this;
  return left;
}

const QVRRawCollint& QVRPolyAttributeDomains::GetTrianglesFromDomain(int d) const {
  static const QVRRawCollint kEmpty;
  return d >= 1 && d <= GetNbDomains() ? m_domains[d - 1] : kEmpty;
}

int QVRPolyAttributeDomains::GetDomainOfTriangle(int t) const {
  return t >= 1 && t <= static_cast<int>(m_domainOf.size()) ? m_domainOf[t - 1] : 0;
}

void QVRPolyAttributeDomains::RemoveAll() {
  m_domains.clear();
  m_domainOf.clear();
}

int QVRPolyAttributeDomains::AddDomain() {
  m_domains.emplace_back();
  return GetNbDomains();
}

bool QVRPolyAttributeDomains::AddTriangle(int d, int t) {
  if (d < 1 || d > GetNbDomains() || t < 1) return false;
  // The table grows up to t, with 0 for no domain: a first triangle 5 makes five entries, four of
  // them still 0.
  if (t > static_cast<int>(m_domainOf.size())) m_domainOf.resize(t, 0);
  if (m_domainOf[t - 1] != 0) return false;
  m_domainOf[t - 1] = d;
  m_domains[d - 1].Append(t);
  return true;
}
