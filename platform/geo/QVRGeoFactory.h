#pragma once

#include <memory>
#include <vector>

#include "QVRGeoObject.h"
#include "QVRMathPoint.h"
#include "QVRTolerance.h"

class QVRFyrPolygon;
class QVRFyrBody;
class QVRFyrScan;
class QVRFyrSetOfScans;
class QVRGeoPoint;
class QVRGeoLine;
class QVRCircle;
class QVRMathPlane;
class QVRMathAxisSystem;
class QVRSurLimits;
class QVRPlane;
class QVRCylinder;
class QVRCone;
class QVRSphere;
class QVRTorus;
class QVRNurbsCurve;
class QVRNurbsSurface;
class QVREdgeCurve;
class QVRMathPoint2D;
class QVRPLine;
class QVRPNurbs;
class QVRSurface;
class QVRSubdivMesh;
class QVRDylMesh;

/// Geometry factory: holds the model's tolerance and creates, owns and removes geometric objects.
/// It keeps a registry of what it created: removing an object twice, or one it does not own, is a
/// no-op with a debug line. Objects still alive when the factory is destroyed are deleted with it.
/// The protected interface (QVRGeoFactoryProtected) is the factory itself.
class QVRGeoFactory {
public:
  explicit QVRGeoFactory(double resolution = 1.0e-3);
  explicit QVRGeoFactory(const QVRTolerance& tolerance);
  ~QVRGeoFactory();
  QVRGeoFactory(const QVRGeoFactory&) = delete;
  QVRGeoFactory& operator=(const QVRGeoFactory&) = delete;

  /// The protected interface of a factory; null for a null factory.
  static QVRGeoFactory* GetFactoryProtectedInterface(QVRGeoFactory* factory) { return factory; }

  double GetResolution(int = 0) const { return m_tolerance.GetResolution(); }
  const QVRTolerance* GetToleranceObject() const { return &m_tolerance; }

  /// New point-cloud polygon; inside `body` when one is given (the body then lists it).
  QVRFyrPolygon* CreateFyrPolygon(QVRFyrBody* body = nullptr);
  QVRFyrBody* CreateFyrBody(int = 0);
  /// New empty scan; when `source` is a polygon, the point numbers the scan is given are that
  /// polygon's (their coordinates are read from it).
  QVRFyrScan* CreateFyrScan(const QVRGeoObject* source = nullptr);
  QVRFyrSetOfScans* CreateFyrSetOfScans();
  /// Debug points and lines (shown by the debug display).
  QVRGeoPoint* CreatePoint(const QVRMathPoint& p);
  QVRGeoLine* CreateLine(const QVRMathPoint& a, const QVRMathPoint& b);
  /// New circle of centre the plane's origin in the plane; null (debug line) for a radius that is
  /// not a positive finite number or a non-finite centre.
  QVRCircle* CreateCircle(const QVRMathPlane& plane, double radius);
  /// NURBS curve (QVRCurve.h) of the degree on the knots, control points and weights (none: all
  /// 1); the platform's error (QVRError) for a degree below 1, counts that do not match, knots
  /// that decrease or span no range, or a point or weight that is not finite and positive.
  QVRNurbsCurve* CreateNurbsCurve(int degree, const std::vector<double>& knots, const std::vector<QVRMathPoint>& points,
                                  const std::vector<double>& weights = {});
  /// NURBS surface (QVRSurface.h) of degrees p and q on the two knot vectors, with nu x nv control
  /// points (point (i, j) at i + nu j, 0-based) and weights (none: all 1); the platform's error
  /// (QVRError) for a degree below 1, counts that do not match, knots that decrease or span no
  /// range, or a point or weight that is not finite and positive.
  QVRNurbsSurface* CreateNurbsSurface(int p, int q, const std::vector<double>& knotsU, const std::vector<double>& knotsV,
                                      int nu, int nv, const std::vector<QVRMathPoint>& points,
                                      const std::vector<double>& weights = {});
  /// Edge curve along a NURBS support of the factory; the null-pointer error for a null support.
  QVREdgeCurve* CreateEdgeCurve(QVRNurbsCurve* support);
  /// P-curves (QVRPCurve.h) on a surface the caller keeps alive: the straight one between two
  /// parameter pairs, and the degree-1 one through parameter pairs at increasing curve parameters
  /// (the two options are accepted for compatibility). Null (debug line) for a null surface,
  /// non-finite values, fewer than two points, counts that differ or parameters that do not increase.
  QVRPLine* CreatePLine(const QVRSurface* surface, const QVRMathPoint2D& start, const QVRMathPoint2D& end);
  QVRPNurbs* CreatePNurbs(const std::vector<QVRMathPoint2D>& points, int, int, const std::vector<double>& params,
                          const QVRSurface* surface);
  /// Canonical surfaces (QVRSurface.h) with their parameter limits. A radius that is not a positive
  /// finite number, a cone angle outside ]0, pi/2], a frame or limits that are not finite, or
  /// limits that run backwards raise the platform's error (QVRError); nothing is created then.
  /// The plane without limits spans [-QVRMathInfinite, QVRMathInfinite] in both parameters.
  QVRPlane* CreatePlane(const QVRMathPlane& plane);
  QVRPlane* CreatePlane(const QVRMathPlane& plane, const QVRSurLimits& limits);
  QVRCylinder* CreateCylinder(const QVRMathAxisSystem& axis, double radius, double us, double ue, double vs,
                              double ve);
  QVRCone* CreateCone(const QVRMathAxisSystem& axis, double radius, double angle, double us, double ue, double vs,
                      double ve);
  /// The whole sphere without limits.
  QVRSphere* CreateSphere(const QVRMathAxisSystem& axis, double radius);
  QVRSphere* CreateSphere(const QVRMathAxisSystem& axis, double radius, double us, double ue, double vs, double ve);
  /// The whole torus without limits.
  QVRTorus* CreateTorus(const QVRMathAxisSystem& axis, double major, double minor);
  QVRTorus* CreateTorus(const QVRMathAxisSystem& axis, double major, double us, double ue, double minor, double vs,
                        double ve);

  /// Subdivision surface of a base mesh in the model (QVRSubdivMesh.h); it takes one reference on
  /// the mesh. Null for a null mesh.
  QVRSubdivMesh* CreateSubdivMesh(QVRDylMesh* mesh);

  /// Removes an object the factory owns; the flag is accepted for compatibility. Returns false
  /// (and writes a debug line) for a null object, one already removed or one of another factory.
  bool Remove(QVRGeoObject* object, int flag = 1);
  bool RemoveObject(QVRGeoObject* object, int flag = 1) { return Remove(object, flag); }
  /// Whether the object is alive in this factory.
  bool Owns(const QVRGeoObject* object) const;
  /// Number of live objects (for leak checks).
  int GetLiveCount() const;
  /// The live objects of the model, in creation order (still owned by the factory).
  std::vector<QVRGeoObject*> GetLiveObjects() const;

  /// Takes ownership of an object built on this factory (used by the creators).
  template <class T>
  T* Adopt(T* object) {
    Register(object);
    return object;
  }

private:
  void Register(QVRGeoObject* object);
  struct Registry;
  QVRTolerance m_tolerance;
  std::unique_ptr<Registry> m_registry;
};

using QVRGeoFactoryProtected = QVRGeoFactory;

/// Debug point made by the factory.
class QVRGeoPoint : public QVRGeoObject {
public:
  int GetTypeCode() const override { return 0x0D100001; }
  const QVRMathPoint& GetPoint() const { return m_p; }

private:
  friend class QVRGeoFactory;
  QVRGeoPoint(QVRGeoFactory* f, const QVRMathPoint& p) : QVRGeoObject(f), m_p(p) {}
  QVRMathPoint m_p;
};

/// Debug line segment made by the factory.
class QVRGeoLine : public QVRGeoObject {
public:
  int GetTypeCode() const override { return 0x0D100002; }
  const QVRMathPoint& GetStart() const { return m_a; }
  const QVRMathPoint& GetEnd() const { return m_b; }

private:
  friend class QVRGeoFactory;
  QVRGeoLine(QVRGeoFactory* f, const QVRMathPoint& a, const QVRMathPoint& b) : QVRGeoObject(f), m_a(a), m_b(b) {}
  QVRMathPoint m_a, m_b;
};
