/*
 * Holds the JavaScript source that install_bridge injects, which defines the page's
 * window.__TANDREL__ object once per document.
 */
#include "shell/bridge_script.hpp"

namespace tandrel::shell {

// The early return keeps a second injection from replacing the object, which is frozen and
// non-configurable. post rejects with the reply's err text whenever that key is present. listen
// resolves to an unlisten function. __emit walks a copy of the listeners, so a handler that
// unlistens during dispatch does not disturb the loop, and a throwing handler is logged while the
// rest still run.
const std::string_view bridge_script = R"JS((() => {
  "use strict";
  if (window.__TANDREL__) return;
  const handler = window.webkit.messageHandlers.tandrel;

  // Every answer is {"ok": value} or {"err": "text"}; an error rejects with the bare text.
  const post = async (message) => {
    const reply = JSON.parse(await handler.postMessage(JSON.stringify(message)));
    if (Object.prototype.hasOwnProperty.call(reply, "err")) throw reply.err;
    return reply.ok;
  };

  const listeners = new Map();  // event name -> Map(id -> handler), in listening order
  let nextId = 1;

  const api = {
    invoke(name, args) {
      return post({ kind: "invoke", name: String(name), args: args === undefined ? {} : args });
    },
    shell(op, args) {
      return post({ kind: "shell", op: String(op), args: args === undefined ? {} : args });
    },
    listen(event, handler) {
      const id = nextId++;
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Map());
      listeners.get(name).set(id, handler);
      return Promise.resolve(() => {
        const forEvent = listeners.get(name);
        if (forEvent) forEvent.delete(id);
      });
    },
    __emit(event, payload) {
      const forEvent = listeners.get(event);
      if (!forEvent) return;
      for (const [id, handler] of [...forEvent]) {
        try {
          handler({ event, id, payload });
        } catch (error) {
          console.error(error);
        }
      }
    },
  };
  Object.defineProperty(window, "__TANDREL__", {
    value: Object.freeze(api), writable: false, enumerable: false, configurable: false,
  });
})();
)JS";

}  // namespace tandrel::shell
