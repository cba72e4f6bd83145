#pragma once

#include <QString>
#include <typeinfo>

namespace mivo {

// The names a reader of a log or a report knows the program's types and functions by. The
// compiler's forms name the program's own namespace in every type and, for a function, its
// return type, its parameters and, inside a lambda, the lambda's own signature.

/// The full C++ name of `type` as the compiler demangles it ("mivo::RunShellScriptError");
/// the mangled name when it cannot be demangled.
QString qualifiedTypeName(const std::type_info& type);

/// `qualified` without the program's own namespace and anonymous namespaces, wherever they
/// stand in it: "mivo::RunShellScriptError" reads "RunShellScriptError",
/// "std::vector<mivo::Rule>" reads "std::vector<Rule>"; other namespaces stay.
QString readerTypeName(const QString& qualified);

/// The class and function that a `std::source_location::function_name()` text names, without
/// return type, parameters, qualifiers, template arguments or the program's namespaces: a
/// lambda inside `mivo::RunShellScriptActionHandler::execute(...) const` reads
/// "RunShellScriptActionHandler::execute". A text it cannot take apart is returned unchanged.
QString readerFunctionName(const char* signature);

} // namespace mivo
