/*
 * Runs a verb with its output gathered in a string instead of a descriptor.
 */
#include "cli/testing/context_run.h"

namespace kelvor {

ContextRun RunInContext(Env& env,
                        const std::function<int(VerbContext&)>& verb) {
  ContextRun run;
  Output out([&run](const char* bytes, size_t n) {
    run.out.append(bytes, n);
    return true;
  });
  Diagnostics diag;
  VerbContext ctx;
  ctx.env = &env;
  ctx.diag = &diag;
  ctx.out = &out;
  ctx.host_path = [](const std::string& name) { return name; };
  run.status = verb(ctx);
  // Less than 64 KiB stays pending in Output; without this, run.out would miss it.
  out.Flush();
  run.reason = diag.reason();
  run.notice = ctx.notice;
  return run;
}

}  // namespace kelvor
