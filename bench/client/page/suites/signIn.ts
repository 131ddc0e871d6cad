/**
 * The sign-in gate: its first mount, and the country list the new-account step builds when it
 * opens, both on a page that has not looked up a region name yet (cold) and after the panel has
 * loaded the region names while the code was typed (as a user meets it).
 */

import { createApp, nextTick } from "vue";
import BrowserAuthGate from "../../../../client/app/gate/BrowserAuthGate.vue";
import {
  countryOptions,
  prepareCountryNames,
} from "../../../../client/sync/signin/countries";
import {
  check,
  type Measurement,
  ms,
  type Report,
  timed,
  within,
} from "../measure";

const GATE_MOUNT_BUDGET_MS = 100;
const COUNTRY_LIST_BUDGET_MS = 30;

async function gateMount(report: Report): Promise<Measurement> {
  const host = document.createElement("div");
  document.body.append(host);
  const app = createApp(BrowserAuthGate);
  const mounted = await timed(async () => {
    app.mount(host);
    await nextTick();
    host.getBoundingClientRect();
  });
  check(
    host.querySelector('input[type="email"]') !== null,
    "the gate shows the address field",
  );
  app.unmount();
  host.remove();
  report(`gate first mount ${mounted.ms.toFixed(2)} ms`);
  return within(
    ms("s1.gateFirstMount", "sign-in gate, first mount", mounted.ms),
    GATE_MOUNT_BUDGET_MS,
  );
}

async function countryList(
  locale: string,
  label: string,
  report: Report,
): Promise<number> {
  const built = await timed(async () => countryOptions(locale));
  check(built.result.length === 249, "the list names every country");
  report(`country list (${locale}, ${label}) ${built.ms.toFixed(2)} ms`);
  return built.ms;
}

export async function signIn(report: Report): Promise<Measurement[]> {
  const mount = await gateMount(report);
  const cold = await countryList("en", "cold page", report);
  prepareCountryNames("ru");
  const prepared = await countryList("ru", "names loaded", report);
  return [
    mount,
    ms(
      "s1.countryList.cold",
      "country list, first build on a cold page (en)",
      cold,
    ),
    within(
      ms(
        "s1.countryList.prepared",
        "country list, first build after the code step (ru)",
        prepared,
      ),
      COUNTRY_LIST_BUDGET_MS,
    ),
  ];
}
