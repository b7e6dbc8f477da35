#pragma once

#include <QString>

#include <exception>

namespace platform {
class UiService;
} // namespace platform

namespace quarim {

inline const QString kOutOfResources = QStringLiteral("Out of system resources");

// The class name the user sees for an exception: our exception classes by name,
// std::bad_alloc as EOutOfMemory, anything else as Exception.
QString ExceptionClassName(const std::exception& e);
// "<message> (<class name>)"; running out of memory shows "Out of system resources".
QString HandleExceptionText(const std::exception& e);
// Shows that text in an error box. The caller abandons its action afterwards.
void HandleException(platform::UiService& ui, const std::exception& e);

} // namespace quarim
