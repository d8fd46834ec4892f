// Validates glTF files with the Khronos glTF validator: prints each file's counts and its
// errors and warnings; exits 1 when any file has an error or a warning.
import { readFileSync } from "node:fs";
import validator from "gltf-validator";

let failed = 0;
for (const file of process.argv.slice(2)) {
  let report;
  try {
    report = await validator.validateBytes(new Uint8Array(readFileSync(file)), { maxIssues: 50 });
  } catch (e) {
    console.log(`${file}: cannot be validated: ${e}`);
    failed++;
    continue;
  }
  const { numErrors, numWarnings, numInfos, numHints, messages } = report.issues;
  console.log(`${file}: ${numErrors} errors, ${numWarnings} warnings, ${numInfos} infos, ${numHints} hints`);
  for (const m of messages) console.log(`  ${["error", "warning", "info", "hint"][m.severity]} ${m.code} ${m.pointer ?? ""}: ${m.message}`);
  if (numErrors || numWarnings) failed++;
}
process.exit(failed ? 1 : 0);
