#pragma once

/// Marks the classes, factories and free functions that the library exports.
#define QVRTQM_API __attribute__((visibility("default")))
