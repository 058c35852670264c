/*
 * Holds the scans of a set and keeps the list in step with the back pointer m_set in each scan,
 * whichever of the two is removed first.
 */
#include "QVRFyrSetOfScans.h"

#include "QVRFyrScan.h"
#include "QVRGeoFactory.h"
#include "QVRPWXOutput.h"

#include <algorithm>

QVRFyrSetOfScans::~QVRFyrSetOfScans() {
  std::vector<QVRFyrScan*> scans;
  scans.swap(m_scans);
  for (QVRFyrScan* s : scans) {
    // Clearing the back pointer first stops the scan's destructor from calling ForgetScan on this
    // set. Scans that the factory no longer owns are not removed again.
    s->m_set = nullptr;
    if (GetFactory() && GetFactory()->Owns(s)) GetFactory()->Remove(s);
  }
}

QVRFyrScan* QVRFyrSetOfScans::GetScan(int k) const {
  if (k < 1 || k > GetNbScans()) return nullptr;
  return m_scans[k - 1];
}

bool QVRFyrSetOfScans::AddScan(QVRFyrScan* scan) {
  if (!scan) {
    QVRPWXOutput::GetOut() << "QVRFyrSetOfScans::AddScan: null scan\n";
    return false;
  }
  if (scan->m_set == this) return true;
  if (scan->m_set || scan->GetFactory() != GetFactory()) {
    QVRPWXOutput::GetOut() << "QVRFyrSetOfScans::AddScan: the scan belongs to another set or factory\n";
    return false;
  }
  scan->m_set = this;
  m_scans.push_back(scan);
  return true;
}

void QVRFyrSetOfScans::ForgetScan(QVRFyrScan* scan) {
  m_scans.erase(std::remove(m_scans.begin(), m_scans.end(), scan), m_scans.end());
}
