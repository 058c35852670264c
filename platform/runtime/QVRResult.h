#pragma once

/// Result codes of the platform's long form.
constexpr long QVR_S_OK = 0;
constexpr long QVR_E_FAIL = 0x80004005L;
constexpr long QVR_E_POINTER = 0x80004003L;
constexpr long QVR_E_NOTRIANGLES = 0x800C0300L;

inline bool QVRSucceeded(long hr) { return hr == QVR_S_OK; }
inline bool QVRFailed(long hr) { return hr != QVR_S_OK; }
/// A result mesh that could not be created.
constexpr long QVR_E_NORESULTMESH = 0x800C0302L;
/// Matrices without columns.
constexpr long QVR_E_EMPTYMATRICES = 0x800C0303L;
