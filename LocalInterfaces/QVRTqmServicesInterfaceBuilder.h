#pragma once

class QVRBaseUnknown;

/// Creator of the library's provider of the services interface (one reference), that the
/// load-time registration enters in the object model's dictionary.
QVRBaseUnknown* QVRTqmCreateServicesInterfaceBuilder();
