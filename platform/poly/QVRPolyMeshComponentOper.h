#pragma once

class QVRIPolyMesh;
class QVRPolyAttributeDomains;

/// Connected components of a poly mesh: triangles joined by a shared side (on an edge of more than
/// two triangles, all of them) form one component. Run fills the domains with one domain per
/// component, domains in the order of their lowest triangle number, triangles in increasing
/// number. The operator holds no reference: mesh and domains must outlive it.
class QVRPolyMeshComponentOper {
public:
  QVRPolyMeshComponentOper() = default;
  QVRPolyMeshComponentOper(QVRIPolyMesh* mesh, QVRPolyAttributeDomains* domains) : m_mesh(mesh), m_domains(domains) {}
  void SetMesh(QVRIPolyMesh* mesh) { m_mesh = mesh; }
  void SetDomains(QVRPolyAttributeDomains* domains) { m_domains = domains; }

  /// Empties the domains and fills them. QVR_S_OK (0), or QVR_E_POINTER without mesh or domains.
  long Run();

private:
  QVRIPolyMesh* m_mesh = nullptr;
  QVRPolyAttributeDomains* m_domains = nullptr;
};
