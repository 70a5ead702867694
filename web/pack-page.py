#!/usr/bin/env python3
# Makes the one-file page: the shell with, in place of its {{{ SCRIPT }}}
# mark, the module's wasm compressed (zlib's deflate, base64) with the loader
# that inflates it in the browser (DecompressionStream: nothing fetched),
# then the module's script. The loader first names, in French, what the
# browser lacks for the page. Base64 of the bare wasm would make the page a
# third larger than the wasm itself.
# Usage: pack-page.py SHELL MODULE.js MODULE.wasm OUTPUT.html
import base64
import sys
import zlib

shell, script, wasm, output = sys.argv[1:]
with open(wasm, "rb") as f:
    # zlib's format rather than raw deflate: 6 bytes more, and browsers
    # inflated it before they knew 'deflate-raw' (Chromium 80 against 103).
    packer = zlib.compressobj(9, zlib.DEFLATED, 15)
    packed = base64.b64encode(packer.compress(f.read()) + packer.flush()).decode("ascii")
with open(script, encoding="utf-8") as f:
    code = f.read()
if "</script" in code.lower():
    sys.exit(f"{script} holds </script: it cannot be inlined")
loader = """var r2qManque = (function () {
  var manque = [];
  if (typeof WebAssembly !== 'object')
    manque.push('WebAssembly (d\\u00e9sactiv\\u00e9 ici, peut-\\u00eatre par une r\\u00e8gle de s\\u00e9curit\\u00e9)');
  try { new DecompressionStream('deflate'); } catch (e) { manque.push('la d\\u00e9compression (DecompressionStream)'); }
  return manque.length ? 'Ce navigateur ne peut pas faire la conversion : il lui manque ' + manque.join(' et ') +
    '. Ouvrir la page dans un navigateur r\\u00e9cent (Firefox, Chrome, Edge), ou convertir avec le programme rivo2quildo.' : '';
})();
// The module's script runs once for each instance (r2qModule, below): a
// new instance, made from the module compiled once, is how the page gives
// back the memory a large file took, which wasm cannot shrink.
var r2qCompile = null;
function r2qInstancier(imports, done) {
  if (r2qManque) return {};
  var instance = r2qCompile
    ? WebAssembly.instantiate(r2qCompile, imports).then(function (i) { return { instance: i, module: r2qCompile }; })
    : new Response(new Blob([Uint8Array.from(atob('%s'), function (c) { return c.charCodeAt(0); })]).stream()
        .pipeThrough(new DecompressionStream('deflate'))).arrayBuffer()
        .then(function (bytes) { return WebAssembly.instantiate(bytes, imports); });
  instance.then(function (r) { r2qCompile = r.module; done(r.instance, r.module); },
                function (e) { r2qManque = 'La page n\\u2019a pas pu d\\u00e9marrer : ' + e; document.getElementById('erreur').textContent = r2qManque; });
  return {};
}
// The module from the page's own bytes: no request, whatever the page's address.
function r2qNouveau() {
  return r2qModule({ instantiateWasm: r2qInstancier });
}
""" % packed
with open(shell, encoding="utf-8") as f:
    page = f.read()
if page.count("{{{ SCRIPT }}}") != 1:
    sys.exit(f"{shell} has not one {{{{{{ SCRIPT }}}}}} mark")
page = page.replace("{{{ SCRIPT }}}", "<script>\n" + loader + "\n</script>\n<script>\nfunction r2qModule(Module) {\n" + code +
                    "\nreturn Module;\n}\nvar Module = r2qNouveau();\n</script>")
with open(output, "w", encoding="utf-8") as f:
    f.write(page)
