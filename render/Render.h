#pragma once

#include <cstdio>

#include <QStringList>

// Exit statuses of sivia-render.
inline constexpr int kRenderOk = 0;
inline constexpr int kRenderWriteFailed = 1;
inline constexpr int kRenderBadUsage = 2;
// --certify: some verdict was not confirmed; every output is written.
inline constexpr int kRenderUnconfirmed = 3;

// The whole of sivia-render: args as the process received them (args[0] is
// the program), out receives --help, --version and a trace sent to "-",
// err one line per problem. Returns the exit status. Needs no display and no
// application object.
[[nodiscard]] int renderMain(const QStringList& args, std::FILE* out, std::FILE* err);
