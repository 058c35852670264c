#pragma once

#include "QVRTqmBaseMeshDriver.h"
#include "QVRTqmCreateTexturedPolygon.h"
#include "QVRTqmExtrapoleMesh.h"
#include "QVRTqmRefHolder.h"

#include "QVRDylMesh.h"
#include "QVRKyvSubdivisionMappingOperator.h"
#include "QVRMathPlane.h"
#include "QVRMathSetOfPoints.h"
#include "QVRSoftwareConfiguration.h"

#include <memory>

/// Options of the extrapolation operator, as the setters store them.
struct QVRTqmExtrapoleMesh::Options {
  double ratio = 0.25;
  int marginMode = 0;
  bool computeSubdivision = false;
  bool only2D = false;
  bool closedInternalBorder = true;
  bool circularMode = false;
  int numberOfFlowsGrd = 30;
  int numberOfFlowsIso = 30;
  bool activeSupport = false;
  int homogeneFaces = 1;
  bool minUMinVSet = false;
  int minUMinV = 12;
  int level = 1;
  bool levelFlag = false;
  bool planar = false;
  QVRMathPlane planarPlane;
  bool elementary = false;
  bool autoClosedHoles = false;
  bool civilEngineering = false;
  bool pzr = false;
  bool tooling = false;
  int toolingMode = 0;
  double* toolingValues = nullptr;               // borrowed
  QVRMathDirection* toolingDirection = nullptr;  // borrowed
  double toolingDistance = 0.0;
  int toolingSecond = 0;
  bool forceLargestBorder = false;
  bool forceLargestBorderValue = false;
  bool forceBorders = false;
  bool forceSmoothing = false;
  bool gridBaseMesh = false;
  bool removeThinTriangles = false;
  bool refinement = false;
  bool computeMapping = false;
  QVRFyrPolygon* support = nullptr;  // stored only
};

/// Flow arrays of the polygon-to-base-mesh operator (owned by it).
struct QVRTqmExtrapoleFlows {
  int count = 0;
  int* sizes = nullptr;
  QVRMathPoint*** points = nullptr;
};

/// Results, working state and context of the extrapolation operator.
struct QVRTqmExtrapoleMesh::Results {
  /// The context a copy of the operator shares: configuration and tolerances.
  void CopySettings(const Results& other) {
    configuration = other.configurationOwned ? nullptr : other.configuration;
    if (other.configurationOwned) {
      configurationOwned = other.configurationOwned;
      configuration = configurationOwned.Get();
    }
    configurationKept = other.configurationKept;
    configurationLevel = other.configurationLevel;
    behaviourLevel = other.behaviourLevel;
    currentScale = other.currentScale;
    resolution = other.resolution;
    squaredResolution = other.squaredResolution;
    meshExtrapolated = other.meshExtrapolated;
  }

  // Context.
  QVRSoftwareConfiguration* configuration = nullptr;
  QVRTqmRefHolder<QVRSoftwareConfiguration> configurationOwned;
  bool configurationKept = false;
  int configurationLevel = 0;
  int behaviourLevel = 1;
  double currentScale = 1.0;
  double resolution = 0.0;
  double squaredResolution = 0.0;

  // Domain of the flattening: plane, ranges and corners (umin, vmin), (umax, vmin), (umin, vmax),
  // (umax, vmax).
  QVRMathPlane domainPlane;
  double umin = 0.0, umax = 0.0, vmin = 0.0, vmax = 0.0;
  QVRMathPoint domainCorners[4];
  double anisotropy = 1.0;
  std::unique_ptr<QVRTqmCreateTexturedPolygon> flattening;  // owns polygon1 and domainPolygon
  QVRFyrPolygon* domainPolygon = nullptr;

  // Working polygons: polygon (3D copy), polygon2 and polygon3 are owned and given back through
  // the factory; polygon1, the flattened patch, belongs to the flattening object.
  QVRFyrPolygon* polygon = nullptr;
  QVRFyrPolygon* polygon1 = nullptr;
  QVRFyrPolygon* polygon2 = nullptr;
  QVRFyrPolygon* polygon3 = nullptr;
  QVRRawCollint initialBoundary;
  QVRRawCollint allBorders;  // border loops of polygon1 joined with -1
  QVRRawCollint internalBoundary1, internalBoundary2, internalBoundary3;
  QVRRawCollint matchedVertices, matchedOrigins;  // parallel to internalBoundary3
  QVRFyrScan* firstScan = nullptr;   // owned
  QVRFyrScan* secondScan = nullptr;  // owned
  QVRRawCollint addedVertices;
  int initNbTr1 = 0, initNbTr2 = 0, initNbTr3 = 0;  // triangle counts before the band merge
  // Counters of the working polygon taken by the lifting; corners of the constraints.
  int polygonTriangles = 0, polygonVertices = 0, polygonMaxVertex = 0;
  QVRMathPoint borderCorners[4];
  QVRRawCollint areaTriangles;

  // Results handed out.
  QVRFyrPolygon* finalPolygon = nullptr;  // stays with the factory
  /// Copy of the caller's polygon converted in its place on the elementary road (owned).
  QVRFyrPolygon* callerCopy = nullptr;
  QVRFyrPolygon* areaPolygon = nullptr;
  bool areaOwned = true;
  QVRTqmP2QConstraint* firstConstraint = nullptr;
  QVRTqmP2QConstraint* secondConstraint = nullptr;
  bool constraintsOwned = true;
  /// The last drive of the polygon-to-base-mesh operator: the flow arrays below belong to it.
  std::unique_ptr<QVRTqmDriveState> drive;
  QVRTqmRefHolder<QVRDylMesh> baseMesh;
  QVRTqmRefHolder<QVRKyvSubdivisionMappingOperator> mapping;
  QVRTqmExtrapoleFlows grdFlows, isoFlows;
  std::unique_ptr<QVRMathSetOfPoints> hull;
  QVRRawColldouble fillHoleBorders;
  QVRRawCollint largestBorder;  // closed list of the longest hole (automatic constraints)
  std::unique_ptr<QVRRawColldouble[]> splitFillHoleBorders;
  QVRRawCollint firstBorderVertices;
  QVRMathPoint flowSeedPoint;
  int flowSeedVertex = 0;
  unsigned char distanceRoute = 0;
  /// Case flags of the constraint builders: the run sets the one-border case before the
  /// one-border builder and borders-already-extruded when the borders are not to be pushed
  /// outward; the two-border builder sets the two-boundaries flag.
  unsigned char oneBorderCase = 0;
  unsigned char bordersExtruded = 0;
  unsigned char twoBoundaries = 0;
  double inputArea = 0.0, resultArea = 0.0;
  int numberOfHoles = 0;
  unsigned char borderRepaired = 0;
  double timings[4] = {0.0, 0.0, 0.0, 0.0};
  unsigned char numberOfFacesReached = 0;
  unsigned char meshExtrapolated = 0;
  /// Copy of the caller's polygon after the border repair (owned); the later steps read it.
  QVRFyrPolygon* repaired = nullptr;
};
