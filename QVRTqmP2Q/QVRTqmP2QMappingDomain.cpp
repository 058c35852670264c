/*
 * Gives each mapping domain its serial number; the atomic increment keeps concurrent constructions
 * distinct.
 */
#include "QVRTqmP2QMappingDomain.h"

#include <atomic>

namespace {
std::atomic<int> g_lastSerial{0};
}  // namespace

QVRTqmP2QMappingDomain::QVRTqmP2QMappingDomain(const QVRRawCollint& triangles, int type)
    : m_serial(++g_lastSerial), m_triangles(triangles), m_type(type) {}
