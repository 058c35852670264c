#pragma once

#include <vector>

#include "QVRGeoObject.h"

class QVRFyrScan;

/// Set of scans (border loops, sharp-edge lines, ...), made by the geometry factory. The set owns
/// its scans: removing the set through the factory removes them too.
class QVRFyrSetOfScans : public QVRGeoObject {
public:
  static constexpr int kTypeCode = 0x0D213003;
  int GetTypeCode() const override { return kTypeCode; }

  int GetNbScans() const { return static_cast<int>(m_scans.size()); }
  /// Scan k (1-based); null outside 1..GetNbScans().
  QVRFyrScan* GetScan(int k) const;
  /// Takes a scan of the same factory. True when the scan is in the set afterwards (adding it
  /// twice keeps one entry); false, with a debug line, for a null scan, a scan of another factory
  /// or one that another set owns.
  bool AddScan(QVRFyrScan* scan);

private:
  friend class QVRGeoFactory;
  friend class QVRFyrScan;
  explicit QVRFyrSetOfScans(QVRGeoFactory* factory) : QVRGeoObject(factory) {}
  ~QVRFyrSetOfScans() override;
  void ForgetScan(QVRFyrScan* scan);

  std::vector<QVRFyrScan*> m_scans;
};
