#pragma once

#include "QVRDylAttributesIdStatic.h"

/// Texts of the attribute kinds of the P2Q subdivision mapping.
namespace QVRTqmP2QAttributeTexts {
constexpr const char kFace[] = "QVRTqmP2QSubdivisionMappingFaceAttribute";
constexpr const char kVertex[] = "QVRTqmP2QSubdivisionMappingVertexAttribute";
}  // namespace QVRTqmP2QAttributeTexts

/// Attribute ids of the P2Q mapping (face and vertex attributes of base-mesh cells), built at
/// load. An id built elsewhere from the same text names the same kind.
extern const QVRDylAttributesIdStatic QVRTqmP2QFaceAttributeId;
extern const QVRDylAttributesIdStatic QVRTqmP2QVertexAttributeId;
