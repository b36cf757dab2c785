// Lints the page's JavaScript (web/*.js): ES modules in a browser, with no
// globals of their own and nothing undeclared.
//
// usage: node lint.mjs REPOSITORY
import js from "@eslint/js";
import { ESLint } from "eslint";
import globals from "globals";
import path from "node:path";

const root = process.argv[2] && path.resolve(process.argv[2]);
if (!root) {
  console.error("usage: node lint.mjs REPOSITORY");
  process.exit(2);
}
const eslint = new ESLint({
  cwd: root,
  overrideConfigFile: true,
  overrideConfig: [
    js.configs.recommended,
    {
      files: ["web/**/*.js"],
      ignores: ["web/sw.js"],
      languageOptions: {
        ecmaVersion: 2024,
        sourceType: "module",
        globals: { ...globals.browser },
      },
      rules: {
        "no-implicit-globals": "error",
        "no-var": "error",
        "prefer-const": "error",
        eqeqeq: "error",
        "no-shadow": "error",
      },
    },
    {
      files: ["web/sw.js"],
      languageOptions: { ecmaVersion: 2024, sourceType: "module", globals: { ...globals.serviceworker } },
      rules: { "no-implicit-globals": "error", "no-var": "error", "prefer-const": "error", eqeqeq: "error" },
    },
  ],
});
const results = await eslint.lintFiles(["web/**/*.js"]);
const formatter = await eslint.loadFormatter("stylish");
const text = await formatter.format(results);
if (text) console.log(text);
const problems = results.reduce((sum, result) => sum + result.errorCount + result.warningCount, 0);
console.log(`eslint: ${results.length} files, ${problems} problems`);
process.exit(problems === 0 ? 0 : 1);
