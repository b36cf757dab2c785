// Bundles the page's script with its editor (CodeMirror, from npm at the
// versions package-lock.json pins) into one minified ES module, which
// imports the plotter's module.
//
// usage: node web/bundle.mjs web/page.js build/web/page.js
import { build } from "esbuild";

const [entry, outfile] = process.argv.slice(2);
if (!entry || !outfile) {
  console.error("usage: node bundle.mjs PAGE_JS OUTPUT_JS");
  process.exit(2);
}

// @lezer/common, which the editor's commands import, does nothing when it
// loads but make its own classes; its package does not say so, which would
// keep all of it (19 KB) in the bundle though the page uses none of it.
const lezerCommonLoadsPurely = {
  name: "lezer-common-loads-purely",
  setup(bundle) {
    bundle.onResolve({ filter: /^@lezer\/common$/ }, async (args) => {
      if (args.pluginData === "resolved") return undefined;
      const found = await bundle.resolve(args.path, {
        kind: args.kind,
        importer: args.importer,
        resolveDir: args.resolveDir,
        pluginData: "resolved",
      });
      return { ...found, sideEffects: false };
    });
  },
};

await build({
  entryPoints: [entry],
  outfile,
  bundle: true,
  minify: true,
  format: "esm",
  external: ["./curvplot-page.js"],
  logLevel: "warning",
  plugins: [lezerCommonLoadsPurely],
});
