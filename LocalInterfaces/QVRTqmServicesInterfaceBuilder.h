#pragma once

class QVRBaseUnknown;
class QVRPWXItfMetaClass;

/// Creator of the library's provider of the services interface (one reference), that the
/// load-time registration enters in the object model's dictionary.
QVRBaseUnknown* QVRTqmCreateServicesInterfaceBuilder();

/// Meta class of the protected remesher interface, that the load-time registration enters.
const QVRPWXItfMetaClass* QVRTqmMesh2QuadInterfaceMetaClass();
