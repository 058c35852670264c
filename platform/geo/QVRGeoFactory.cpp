#include "QVRGeoFactory.h"

#include <cstdint>
#include <map>
#include <unordered_map>

#include "QVRPWXOutput.h"

struct QVRGeoFactory::Registry {
  std::unordered_map<const QVRGeoObject*, std::uint64_t> live;  // object -> creation stamp
  std::map<std::uint64_t, QVRGeoObject*> order;                 // creation order
  std::uint64_t next = 0;
};

QVRGeoFactory::QVRGeoFactory(double resolution) : QVRGeoFactory(QVRTolerance(resolution)) {}

QVRGeoFactory::QVRGeoFactory(const QVRTolerance& tolerance) : m_tolerance(tolerance), m_registry(new Registry) {}

QVRGeoFactory::~QVRGeoFactory() {
  // Later objects may refer to earlier ones (a polygon in a body): delete newest first. An
  // object's destructor may remove objects it owns through this factory, so re-check liveness.
  while (!m_registry->order.empty()) {
    auto last = std::prev(m_registry->order.end());
    QVRGeoObject* o = last->second;
    m_registry->order.erase(last);
    m_registry->live.erase(o);
    delete o;
  }
}

void QVRGeoFactory::Register(QVRGeoObject* object) {
  if (!object) return;
  std::uint64_t stamp = m_registry->next++;
  object->m_identifier = static_cast<int>(stamp + 1);
  m_registry->live.emplace(object, stamp);
  m_registry->order.emplace(stamp, object);
}

bool QVRGeoFactory::Remove(QVRGeoObject* object, int) {
  if (!object) {
    QVRPWXOutput::GetOut() << "QVRGeoFactory::Remove: null object\n";
    return false;
  }
  auto it = m_registry->live.find(object);
  if (it == m_registry->live.end()) {
    QVRPWXOutput::GetOut() << "QVRGeoFactory::Remove: object " << static_cast<const void*>(object)
                           << " is not owned by this factory or was already removed\n";
    return false;
  }
  m_registry->order.erase(it->second);
  m_registry->live.erase(it);
  delete object;
  return true;
}

bool QVRGeoFactory::Owns(const QVRGeoObject* object) const { return object && m_registry->live.count(object); }

int QVRGeoFactory::GetLiveCount() const { return static_cast<int>(m_registry->live.size()); }

std::vector<QVRGeoObject*> QVRGeoFactory::GetLiveObjects() const {
  std::vector<QVRGeoObject*> objects;
  for (const auto& [stamp, object] : m_registry->order) objects.push_back(object);
  return objects;
}

QVRGeoPoint* QVRGeoFactory::CreatePoint(const QVRMathPoint& p) { return Adopt(new QVRGeoPoint(this, p)); }

QVRGeoLine* QVRGeoFactory::CreateLine(const QVRMathPoint& a, const QVRMathPoint& b) {
  return Adopt(new QVRGeoLine(this, a, b));
}
