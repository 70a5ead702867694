#!/usr/bin/env python3
# Makes the one-file page: the shell with, in place of its {{{ SCRIPT }}}
# mark, the module's wasm compressed (raw deflate, base64) with the loader
# that inflates it in the browser (DecompressionStream: nothing fetched),
# then the module's script. Base64 of the bare wasm would make the page a
# third larger than the wasm itself.
# Usage: pack-page.py SHELL MODULE.js MODULE.wasm OUTPUT.html
import base64
import sys
import zlib

shell, script, wasm, output = sys.argv[1:]
with open(wasm, "rb") as f:
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = base64.b64encode(packer.compress(f.read()) + packer.flush()).decode("ascii")
with open(script, encoding="utf-8") as f:
    code = f.read()
if "</script" in code.lower():
    sys.exit(f"{script} holds </script: it cannot be inlined")
loader = """var Module = {
  // The module from the page's own bytes: no request, whatever the page's address.
  instantiateWasm: function (imports, done) {
    var packed = Uint8Array.from(atob('%s'), function (c) { return c.charCodeAt(0); });
    new Response(new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw'))).arrayBuffer()
      .then(function (bytes) { return WebAssembly.instantiate(bytes, imports); })
      .then(function (r) { done(r.instance, r.module); },
            function (e) { document.getElementById('erreur').textContent = String(e); });
    return {};
  }
};""" % packed
with open(shell, encoding="utf-8") as f:
    page = f.read()
if page.count("{{{ SCRIPT }}}") != 1:
    sys.exit(f"{shell} has not one {{{{{{ SCRIPT }}}}}} mark")
page = page.replace("{{{ SCRIPT }}}", "<script>\n" + loader + "\n</script>\n<script>\n" + code + "\n</script>")
with open(output, "w", encoding="utf-8") as f:
    f.write(page)
