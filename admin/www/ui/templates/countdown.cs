<html>
<head>
<meta name="page" content="countdown">
</head>
<body class='maintenance'>
<h1><?cs var:localize("maint.title") ?></h1>
<p class='countdown' role='status' data-reason="<?cs var:html_escape(countdown_reason) ?>"><?cs
if:countdown_reason == "config-upload" ?><?cs var:localize("maint.countdown_config") ?><?cs
elif:countdown_reason == "firmware" ?><?cs var:localize("maint.countdown_firmware") ?><?cs
elif:current_action == "reset_reboot" && Query["reset-configuration"] && !Query["reboot-system"] ?><?cs var:localize("maint.countdown_reset") ?><?cs
else ?><?cs var:localize("maint.countdown_reboot") ?><?cs /if ?>
<span id="countdown">5</span> <?cs var:localize("maint.seconds") ?></p>
<script>
(function () {
  var left = 5, shown = document.getElementById("countdown");
  var timer = setInterval(function () {
    left -= 1;
    shown.textContent = String(Math.max(left, 0));
    if (left <= 0) clearInterval(timer);
  }, 1000);
})();
</script>
</body>
</html>
