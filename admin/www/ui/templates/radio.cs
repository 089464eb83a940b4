<html>
<head>
<meta name="page" content="radio">
</head>
<body class='radio'>
<?cs def:yes_no_select(id, field, current, label) ?>
<label for="<?cs var:id ?>"><?cs var:localize(label) ?></label>
<select id="<?cs var:id ?>" name="<?cs var:field ?>">
<option value="yes"<?cs if:current == "yes" ?> selected<?cs /if ?>><?cs var:localize("radio.yes") ?></option>
<option value="no"<?cs if:current != "yes" ?> selected<?cs /if ?>><?cs var:localize("radio.no") ?></option>
</select>
<?cs /def ?>
<?cs def:rate_boxes(rates, prefix, legend) ?>
<fieldset class='rates'><legend><?cs var:localize(legend) ?></legend>
<?cs each:rate = rates ?>
<label class='rate'><input type="checkbox" name="<?cs var:prefix ?><?cs var:name(rate) ?>" value="<?cs var:rate ?>"<?cs if:rate.checked ?> checked<?cs /if ?>> <?cs var:rate ?></label>
<?cs /each ?></fieldset>
<?cs /def ?>
<h1><?cs var:localize("radio.title") ?></h1>
<?cs if:status_msg_string && !KX.err ?><p class='message' role='status'><?cs var:html_escape(status_msg_string) ?></p><?cs /if ?>
<?cs each:r = device.radio_s ?><?cs set:radio_page.r = html_escape(name(r)) ?><?cs with:v = radio_page.radio[name(r)] ?>
<section class='radio' id="radio-<?cs var:radio_page.r ?>" aria-labelledby="heading-<?cs var:radio_page.r ?>">
<h2 id="heading-<?cs var:radio_page.r ?>"><?cs var:localize("radio.heading:" + name(r)) ?></h2>
<table class='status'>
<caption><?cs var:localize("radio.status_caption") ?></caption>
<tr><th scope="row"><?cs var:localize("radio.actual_channel") ?></th><td class='actual-channel'><?cs var:html_escape(r.channel) ?></td></tr>
<tr><th scope="row"><?cs var:localize("radio.frequency") ?></th><td class='frequency'><?cs var:html_escape(r.frequency) ?></td></tr>
<tr><th scope="row"><?cs var:localize("radio.mode") ?></th><td class='mode'><?cs var:html_escape(v.mode_label) ?></td></tr>
<tr><th scope="row"><?cs var:localize("radio.transmission") ?></th><td class='tx-rx-status'><?cs var:html_escape(r.tx_rx_status) ?></td></tr>
<tr><th scope="row"><?cs var:localize("radio.mac") ?></th><td class='mac'><?cs var:html_escape(r.mac) ?></td></tr>
</table>

<form class='settings' method="post" action="webadmin">
<input type="hidden" name="action" value="radio">
<fieldset><legend><?cs var:localize("radio.settings") ?></legend>
<label for="<?cs var:radio_page.r ?>-mode"><?cs var:localize("radio.mode") ?></label>
<select id="<?cs var:radio_page.r ?>-mode" name="radio.<?cs var:radio_page.r ?>.mode">
<?cs each:m = v.modes ?><option value="<?cs var:m ?>"<?cs if:m.selected ?> selected<?cs /if ?>><?cs var:m ?></option>
<?cs /each ?></select>

<label for="<?cs var:radio_page.r ?>-status"><?cs var:localize("radio.status") ?></label>
<select id="<?cs var:radio_page.r ?>-status" name="radio.<?cs var:radio_page.r ?>.status">
<option value="up"<?cs if:r.status == "up" ?> selected<?cs /if ?>><?cs var:localize("radio.on") ?></option>
<option value="down"<?cs if:r.status != "up" ?> selected<?cs /if ?>><?cs var:localize("radio.off") ?></option>
</select>


<label for="<?cs var:radio_page.r ?>-channel"><?cs var:localize("radio.channel") ?></label>
<select id="<?cs var:radio_page.r ?>-channel" name="radio.<?cs var:radio_page.r ?>.channel">
<option value="Auto"<?cs if:r.channel_policy == "best" ?> selected<?cs /if ?>><?cs var:localize("radio.auto") ?></option>
<?cs each:c = v.channels ?><option value="<?cs var:c ?>"<?cs if:c.selected ?> selected<?cs /if ?>><?cs var:c ?></option>
<?cs /each ?></select>

<?cs if:Features.radio.super_ag ?><?cs call:yes_no_select(name(r) + "-super-ag", "radio." + name(r) + ".options.super-ag", r.super_ag, "radio.super_ag") ?><?cs /if ?>
<?cs if:Features.radio.atheros_xr ?><?cs call:yes_no_select(name(r) + "-atheros-xr", "radio." + name(r) + ".options.atheros-xr", r.atheros_xr, "radio.atheros_xr") ?><?cs /if ?>
</fieldset>
<button type="submit" name="save" value="settings"><?cs var:localize("radio.save") ?></button>
</form>

<form class='rates' method="post" action="webadmin">
<input type="hidden" name="action" value="myradiohandler">
<input type="hidden" name="status_msg" value="">
<?cs if:v.mode != "" ?><?cs call:rate_boxes(v.rates["basic-rate"], "basic-rate." + radio_page.r + ".r", "radio.basic_rates") ?><?cs call:rate_boxes(v.rates["supported-rate"], "supported-rate." + radio_page.r + ".r", "radio.supported_rates") ?><?cs /if ?>
<button type="submit" name="save" value="rates"><?cs var:localize("radio.save_rates") ?></button>
</form>

<form class='ssid' method="post" action="webadmin">
<input type="hidden" name="action" value="radio_interface_update">
<label for="<?cs var:radio_page.r ?>-ssid"><?cs var:localize("radio.ssid") ?></label>
<input type="text" id="<?cs var:radio_page.r ?>-ssid" name="radio_interface.<?cs var:radio_page.r ?>.ssid" value="<?cs var:html_escape(device.service_set_s[name(r)].ssid) ?>" maxlength="32">
<button type="submit" name="save" value="ssid"><?cs var:localize("radio.save_ssid") ?></button>
</form>
</section>
<?cs /with ?><?cs /each ?>
</body>
</html>
