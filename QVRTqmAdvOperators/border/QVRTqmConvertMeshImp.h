#pragma once

#include "QVRTqmBaseMeshDriver.h"
#include "QVRTqmRefHolder.h"

#include "QVRMathPoint.h"
#include "QVRRawColl.h"
#include "QVRSoftwareConfiguration.h"

#include <memory>
#include <vector>

class QVRFyrPolygon;
class QVRGeoFactory;

/// State and steps of the border-driven conversion (see QVRTqmConvertMesh).
class QVRTqmConvertMeshImp {
public:
  // Result code of Run when an input, a copy or the borders are missing; else the code of the conversion road.
  static constexpr int kRunFailed = 1;

  QVRTqmConvertMeshImp(QVRGeoFactory* factory, QVRFyrPolygon* polygon);
  ~QVRTqmConvertMeshImp();
  QVRTqmConvertMeshImp(const QVRTqmConvertMeshImp&) = delete;
  QVRTqmConvertMeshImp& operator=(const QVRTqmConvertMeshImp&) = delete;

  void UseNoConfiguration();
  void UseConfiguration(QVRSoftwareConfiguration* configuration);

  int Run();
  int DecimateMesh(QVRFyrPolygon* polygon, int triangles, unsigned char chordal);

  // Border constraints.
  int GetNbActiveBoundaries(QVRFyrPolygon* polygon, int& active);
  void ComputeReportCenter(QVRFyrPolygon* polygon);
  int BuildTwoBoundariesConstraints();
  int BuildOneBoundaryConstraint();
  int BuildMultiBoundaryConstraint();
  int New_ComputeTwoConstraints();
  /// Classifies the borders of the working copy and closes the ones not kept (always 0).
  int AnalyseBorder();
  void CloseBorderByBand(const QVRRawCollint& loop);
  void RemoveTrianglesOnNonManifoldEdges();
  /// Fills every hole of the working copy but those of the kept borders, given by their vertex
  /// positions.
  void FillRemainingHoles(const std::vector<QVRMathPoint>& kept);

  // Conversions of Run, each with its result.
  int TwoBorderConversion(int active);
  int SpanningBorderConversion();
  int OneBorderConversion();
  int SeveralBorderConversion();
  void ComputeCharacteristic();
  int ComputeHolesToTrim();
  bool LargestBorderSpans();

  /// Gives a factory polygon back (nothing for null).
  void GiveBack(QVRFyrPolygon*& polygon);
  /// A new copy of the source into `copy` (the earlier one given back first); false on failure.
  bool Recopy(QVRFyrPolygon* source, QVRFyrPolygon*& copy);
  QVRTqmBaseMeshDriver Driver();
  void PrintCounts(const char* label, QVRFyrPolygon* polygon);

  QVRTqmDriveState state;
  /// Working copy, given back by the destructor.
  QVRFyrPolygon* _InputFyrPolygon = nullptr;
  /// Copy of the working copy before the border repair; stays with the factory for the caller.
  QVRFyrPolygon* inputCopy = nullptr;
  double polygonArea = 0.0;
  int numberOfHoles = 0;
  bool borderRepaired = false;
  /// The border repair's messages only under the print switch (the extrapolation's repair).
  bool quiet = false;
  int holesCount = 0;
  std::unique_ptr<QVRRawColldouble[]> holesPoints;
  std::unique_ptr<int[]> holesTypes;
  QVRTqmRefHolder<QVRSoftwareConfiguration> ownedConfiguration;
  int configurationLevel = 0;
  bool configurationKept = false;
};
