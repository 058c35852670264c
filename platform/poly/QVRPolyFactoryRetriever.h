#pragma once

class QVRIPolyFactory;

/// Access to the process-wide poly-mesh factory.
class QVRPolyFactoryRetriever {
public:
  /// The factory; it lives as long as the process and is never deleted by callers.
  static QVRIPolyFactory* GetPolyFactory();
};
